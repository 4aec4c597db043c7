#include "UnreadableChatArchive.h"

#include "PersistenceController.h"
#include "core/StoredJsonValues.h"
#include "platform/FileWriter.h"

#include <QDir>
#include <QFile>

namespace {

std::shared_ptr<FileWriter> &writerSlot()
{
    static std::shared_ptr<FileWriter> writer;
    return writer;
}

QString keptName(const QUuid &chatId, int n)
{
    const QString id = StoredJsonValues::uuidText(chatId);
    return n == 1 ? id + QStringLiteral(".json") : QStringLiteral("%1-%2.json").arg(id).arg(n);
}

} // namespace

QString UnreadableChatArchive::folder()
{
    return PersistenceController::applicationSupportFolder() +
           QStringLiteral("/Brindle/Unreadable");
}

bool UnreadableChatArchive::keep(const QUuid &chatId, const QByteArray &bytes)
{
    const QDir dir(folder());
    for (int n = 1;; ++n) {
        const QString path = dir.filePath(keptName(chatId, n));
        QFile existing(path);
        if (!existing.exists()) {
            const auto writer = writerSlot() ? writerSlot() : FileWriter::standard();
            return writer->writeFile(path, bytes);
        }
        if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) &&
            existing.readAll() == bytes)
            return true; // already kept
    }
}

QStringList UnreadableChatArchive::keptFiles(const QUuid &chatId)
{
    QStringList files;
    const QDir dir(folder());
    for (int n = 1; QFile::exists(dir.filePath(keptName(chatId, n))); ++n)
        files.append(dir.filePath(keptName(chatId, n)));
    return files;
}

void UnreadableChatArchive::discard(const QUuid &chatId)
{
    const QString id = StoredJsonValues::uuidText(chatId);
    QDir dir(folder());
    const QStringList names =
        dir.entryList({id + QStringLiteral(".json"), id + QStringLiteral("-*.json")}, QDir::Files);
    for (const QString &name : names)
        dir.remove(name);
}

void UnreadableChatArchive::discardAll()
{
    QDir(folder()).removeRecursively();
}

void UnreadableChatArchive::setWriterForTesting(std::shared_ptr<FileWriter> writer)
{
    writerSlot() = std::move(writer);
}
