#include "UsageChatImport.h"

#include "platform/HeapMemory.h"
#include "store/ChatDataService.h"
#include "store/ChatStoreReader.h"

#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <vector>

namespace {

constexpr int mostWorkers = 8;

int userMessageCount(const QList<ChatMessage> &messages)
{
    return int(std::count_if(messages.cbegin(), messages.cend(), [](const ChatMessage &m) {
        return m.role == ChatMessage::MessageRole::user;
    }));
}

void appendTimes(QList<qint64> &times, const QDateTime &createdAt, int count)
{
    if (!createdAt.isValid())
        return;
    const qint64 created = createdAt.toMSecsSinceEpoch();
    for (int i = 0; i < count; ++i)
        times.append(created);
}

} // namespace

namespace UsageChatImport {

QList<qint64> timestampsOf(const QList<RecentChat> &chats)
{
    QList<qint64> times;
    for (const RecentChat &chat : chats)
        appendTimes(times, chat.createdAt, userMessageCount(chat.messages));
    return times;
}

QList<qint64> readStore(const QString &location, int workerCount, qsizetype chatsPerWorker)
{
    ChatStoreReader lister(location);
    const std::optional<QList<RecentChat>> summaries = lister.chatSummaries();
    if (!summaries)
        return {};
    const qsizetype total = summaries->size();
    // Below some hundred chats a further worker costs more in opening its connection than it
    // saves.
    const int workers = int(std::clamp<qsizetype>(total / std::max<qsizetype>(1, chatsPerWorker), 1,
                                                  std::max(1, workerCount)));
    std::vector<int> counts(size_t(total), 0);
    // Each worker counts a run of neighbouring chats with its own connection; the slots it
    // writes are its own.
    const auto countRun = [&](int run) {
        ChatStoreReader reader(location);
        const qsizetype first = total * run / workers;
        const qsizetype end = total * (run + 1) / workers;
        for (qsizetype i = first; i < end; ++i) {
            if (const std::optional<RecentChat> chat = reader.chat(summaries->at(i).id))
                counts[size_t(i)] = userMessageCount(chat->messages);
        }
    };
    QThreadPool pool; // the others wait on it, so it is not the shared pool
    pool.setMaxThreadCount(std::max(1, workers - 1));
    QList<QFuture<void>> running;
    for (int run = 1; run < workers; ++run)
        running.append(QtConcurrent::run(&pool, countRun, run));
    countRun(0);
    for (QFuture<void> &future : running)
        future.waitForFinished();

    QList<qint64> times;
    for (qsizetype i = 0; i < total; ++i)
        appendTimes(times, summaries->at(i).createdAt, counts[size_t(i)]);
    return times;
}

Job forSharedStore()
{
    if (const std::unique_ptr<ChatStoreReader> reader = ChatStoreReader::forSharedStore()) {
        return [location = reader->location()] {
            QList<qint64> times = readStore(location, workerCount());
            // Each reader thread left an allocator arena behind, holding the freed pages of
            // its decoded chats and page cache; give them back once rather than keep them for
            // the rest of the run.
            HeapMemory::releaseFreed();
            return times;
        };
    }
    // No file to read beside the main thread's connection.
    const QList<RecentChat> chats = ChatDataService::shared().loadAllSessions();
    return [chats] { return timestampsOf(chats); };
}

int workerCount()
{
    return std::clamp(QThread::idealThreadCount() - 1, 1, mostWorkers);
}

} // namespace UsageChatImport
