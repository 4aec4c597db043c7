#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// Writes whole files atomically. The seam through which tests make a write fail.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    // Replaces the file at path with data in one step; false leaves the old file whole.
    virtual bool writeFile(const QString &path, const QByteArray &data);
    // The same, and on failure says why in errorMessage, in words for the user. Callers that
    // show the reason use this one, so a test double for them overrides it.
    virtual bool writeFileExplaining(const QString &path, const QByteArray &data,
                                     QString &errorMessage);

    // Writes a file piece by piece and replaces the one at path in one step at the end, so a
    // long file is never held whole. produce() hands each piece to write(), which is false
    // once the file cannot take it; a false from produce() (or from a write) abandons the
    // file and leaves the old one whole (errorMessage empty when produce() gave up itself).
    // The standard writer may run on any thread.
    using PieceSink = std::function<bool(const QByteArray &piece)>;
    using Producer = std::function<bool(const PieceSink &write)>;
    virtual bool writeFileInPieces(const QString &path, const Producer &produce,
                                   QString &errorMessage);

    static std::shared_ptr<FileWriter> standard();
};
