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

namespace {

// Both writers' one way to replace a file: into a save file, committed only when every piece
// went in. Free of the virtual members, so a test double overriding one keeps the other.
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
