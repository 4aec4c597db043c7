/*
 * Makes the search keys of chat titles on a pool thread ahead of need and hands them out on
 * request. One set is kept at a time: makeAhead replaces it, and keys returns it when list and
 * locale match, otherwise making the keys on the calling thread. The kept state has no lock, so
 * these functions must be called from one thread.
 */
#include "ChatTitleKeys.h"

#include "ChatListRules.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

struct Making {
    QList<RecentChat> chats; // shares the list the keys are of
    QLocale locale;
    QFuture<QList<QString>> keys;
};

Making &making()
{
    static Making kept;
    return kept;
}

int &madeHere()
{
    static int count = 0;
    return count;
}

QList<QString> makeKeys(const QList<RecentChat> &chats, const QLocale &locale)
{
    QList<QString> keys;
    keys.reserve(chats.size());
    for (const RecentChat &chat : chats)
        keys.append(ChatListRules::searchKey(chat.title, locale));
    return keys;
}

bool isKept(const QList<RecentChat> &chats, const QLocale &locale)
{
    const Making &kept = making();
    // Compares shared storage, not contents, so an equal list built separately does not match. The
    // kept copy holds that storage alive, and changing either list detaches it.
    return kept.keys.isValid() && chats.isSharedWith(kept.chats) && kept.locale == locale;
}

} // namespace

void ChatTitleKeys::makeAhead(const QList<RecentChat> &chats, const QLocale &locale)
{
    if (chats.isEmpty() || isKept(chats, locale))
        return;
    // The worker reads its own copy: a list shares its items between threads read-only.
    making() = {chats, locale, QtConcurrent::run(QThreadPool::globalInstance(), [chats, locale] {
                    return makeKeys(chats, locale);
                })};
}

QList<QString> ChatTitleKeys::keys(const QList<RecentChat> &chats, const QLocale &locale)
{
    if (chats.isEmpty())
        return {};
    // result() waits for a worker still running.
    if (isKept(chats, locale))
        return making().keys.result();
    ++madeHere();
    return makeKeys(chats, locale);
}

bool ChatTitleKeys::isMade(const QList<RecentChat> &chats, const QLocale &locale)
{
    return isKept(chats, locale) && making().keys.isFinished();
}

int ChatTitleKeys::madeOnTheMainThread()
{
    return madeHere();
}
