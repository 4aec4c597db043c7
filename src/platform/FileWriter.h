#pragma once

#include <QByteArray>
#include <QString>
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

    static std::shared_ptr<FileWriter> standard();
};
