#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>

class FileWriter;

// Keeps the bytes of a stored chat whose messages cannot be read, so that a later save of
// the chat (which replaces them) loses nothing: "Brindle/Unreadable/<chat id>.json" in the
// data folder. Deleting the chat deletes its kept files too. Main thread only.
class UnreadableChatArchive {
public:
    static QString folder();
    // Writes the bytes once: nothing when a kept file of the chat already holds them,
    // otherwise the next free name ("<id>.json", "<id>-2.json", ...). False when the
    // write failed.
    static bool keep(const QUuid &chatId, const QByteArray &bytes);
    // The kept files of a chat, oldest name first.
    static QStringList keptFiles(const QUuid &chatId);
    static void discard(const QUuid &chatId);
    static void discardAll();

    // Tests: the writer used for kept files (nullptr: the standard one).
    static void setWriterForTesting(std::shared_ptr<FileWriter> writer);
};
