#include "FileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

bool FileWriter::writeFile(const QString &path, const QByteArray &data)
{
    QString ignored;
    return writeFileExplaining(path, data, ignored);
}

namespace {

// Pieces are gathered to this size and handed to the file unbuffered: Qt's own buffer would
// hold the last bytes until the commit, whose flush failure QSaveFile ignores (a full disk
// left a short file in place of the old one).
constexpr qsizetype chunkSize = 64 * 1024;

// Writes every byte of data, or fails with the file's error: a short write is followed by
// another, which then reports why (a full disk's own error rather than none).
bool writeAll(QSaveFile &file, const char *data, qsizetype size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Both writers' one way to replace a file: into a save file, committed only when every piece
// is on the disk. Free of the virtual members, so a test double overriding one keeps the other.
bool writeAtomically(const QString &path, const FileWriter::Producer &produce,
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        errorMessage = file.errorString();
        return false;
    }
    QByteArray pending;
    qint64 total = 0;
    bool writeFailed = false;
    const auto drain = [&] {
        if (!writeFailed && !writeAll(file, pending.constData(), pending.size()))
            writeFailed = true;
        total += pending.size();
        pending.clear();
        return !writeFailed;
    };
    const bool produced = produce([&](const QByteArray &piece) {
        if (writeFailed)
            return false;
        if (piece.size() >= chunkSize) {
            if (!drain())
                return false;
            if (!writeAll(file, piece.constData(), piece.size()))
                writeFailed = true;
            total += piece.size();
            return !writeFailed;
        }
        pending.append(piece);
        return pending.size() < chunkSize || drain();
    });
    if (produced && !writeFailed)
        drain();
    // The bytes are on the disk before the old file goes: the size the file system holds
    // and a sync that succeeded, not only the writes' answers.
    if (produced && !writeFailed) {
        if (file.size() != total) {
            writeFailed = true;
            errorMessage =
                QCoreApplication::translate("FileWriter", "The file “%1” was not written whole.")
                    .arg(QDir::toNativeSeparators(path));
        } else if (::fsync(file.handle()) != 0) {
            writeFailed = true;
            errorMessage = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    if (writeFailed || !produced) {
        if (!writeFailed)
            errorMessage.clear();
        else if (errorMessage.isEmpty())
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

} // namespace

bool FileWriter::writeFileExplaining(const QString &path, const QByteArray &data,
                                     QString &errorMessage)
{
    return writeAtomically(
        path, [&data](const PieceSink &write) { return write(data); }, errorMessage);
}

bool FileWriter::writeFileInPieces(const QString &path, const Producer &produce,
                                   QString &errorMessage)
{
    return writeAtomically(path, produce, errorMessage);
}

std::shared_ptr<FileWriter> FileWriter::standard()
{
    static const std::shared_ptr<FileWriter> writer = std::make_shared<FileWriter>();
    return writer;
}
