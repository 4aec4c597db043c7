#pragma once

#include "core/RecentChat.h"

#include <QList>
#include <QString>
#include <functional>

// The one-time import of past queries from the stored chats: the creation time of every
// chat, once per user message, newest chat first. The conversations are decoded off the main
// thread, by several workers that each read the store through a connection of their own, and
// only the counts are kept, so the import holds one conversation per worker at a time.
namespace UsageChatImport {

// The work of one import, to be run on a worker thread; it may start further workers.
using Job = std::function<QList<qint64>()>;

// The timestamps for chats already loaded, in their order (chats without a creation time
// give none).
QList<qint64> timestampsOf(const QList<RecentChat> &chats);

// The import over the store file at location, with up to workerCount readers at once (at
// least one), each given at least chatsPerWorker chats. Nothing when the chats cannot be
// listed; a chat that cannot be read counts no messages.
QList<qint64> readStore(const QString &location, int workerCount, qsizetype chatsPerWorker = 250);

// The import of the shared store, prepared on the main thread: its pending changes are
// written first, for the readers see the file only. A store kept in memory is read on the
// main thread here, and only counted by the job.
Job forSharedStore();

// How many readers the import over the shared store runs at once: one core is left to the
// window, so its frames do not wait behind the readers.
int workerCount();

} // namespace UsageChatImport
