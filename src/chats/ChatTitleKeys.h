#pragma once

#include "core/RecentChat.h"

#include <QList>
#include <QLocale>
#include <QString>

// The search keys of a list of chats' titles, made on a worker as soon as the list is given,
// so that the first key typed in a search finds them made: at 100,000 titles they take a
// few hundred milliseconds. One list is kept, the last one given (the kept summaries, which
// the chats screen and the palette share). Main thread only.
class ChatTitleKeys {
public:
    // Starts making the keys of these chats' titles in that locale on a worker, unless those of
    // this very list (shared, not an equal copy) and locale are made or being made.
    static void makeAhead(const QList<RecentChat> &chats, const QLocale &locale);
    // The keys of these chats' titles, by position: those made ahead, waiting for the worker
    // if it is still at them, else made here.
    static QList<QString> keys(const QList<RecentChat> &chats, const QLocale &locale);
    // Whether the keys of this list and locale are made, without waiting.
    static bool isMade(const QList<RecentChat> &chats, const QLocale &locale);
    // How many lists' keys were made on the main thread, as none was made ahead.
    static int madeOnTheMainThread();
};
