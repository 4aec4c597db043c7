#include "FileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

bool FileWriter::writeFile(const QString &path, const QByteArray &data)
{
    QString ignored;
    return writeFileExplaining(path, data, ignored);
}

bool FileWriter::writeFileExplaining(const QString &path, const QByteArray &data,
                                     QString &errorMessage)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        errorMessage =
            QCoreApplication::translate("FileWriter", "The folder “%1” could not be created.")
                .arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        errorMessage = file.errorString();
        return false;
    }
    if (file.write(data) != data.size()) {
        errorMessage = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        errorMessage = file.errorString();
        return false;
    }
    return true;
}

bool FileWriter::writeFileInPieces(const QString &path, const Producer &produce,
                                   QString &errorMessage)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        errorMessage =
            QCoreApplication::translate("FileWriter", "The folder “%1” could not be created.")
                .arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        errorMessage = file.errorString();
        return false;
    }
    bool writeFailed = false;
    const bool produced = produce([&](const QByteArray &piece) {
        if (!writeFailed && file.write(piece) != piece.size())
            writeFailed = true;
        return !writeFailed;
    });
    if (writeFailed || !produced) {
        errorMessage = writeFailed ? file.errorString() : QString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        errorMessage = file.errorString();
        return false;
    }
    return true;
}

std::shared_ptr<FileWriter> FileWriter::standard()
{
    static const std::shared_ptr<FileWriter> writer = std::make_shared<FileWriter>();
    return writer;
}
