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

    static std::shared_ptr<FileWriter> standard();
};
