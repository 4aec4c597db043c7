// Figures for the object store: saving 10,000 chats of 20 turns, loading them all (the path
// of every chats-screen and search-palette opening), and one save of a 1,000-turn chat.
// Prints times; never passes or fails on them.
#include "store/CDChatSession.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"
#include "store/ProjectDataService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

// Builds the same text for the same arguments, so runs can be compared. Even turns are the user's
// and odd ones the assistant's; the chat number appears only inside the question text, which is
// why main can pass -1 for a chat outside the numbered ones.
QList<ChatMessage> conversation(int chat, int turns)
{
    QList<ChatMessage> messages;
    messages.reserve(turns);
    for (int k = 0; k < turns; ++k) {
        ChatMessage m;
        m.role = k % 2 ? ChatMessage::MessageRole::assistant : ChatMessage::MessageRole::user;
        // An answer is 42 characters repeated 14 times, 588 in all. A question is far shorter:
        // turn 0 of chat 7 gives 37 characters three times, 111 in all.
        m.content = k % 2
                        ? QStringLiteral("Here is a longer answer with some detail. ").repeated(14)
                        : QStringLiteral("Question %1 of chat %2, asked plainly? ")
                              .arg(k)
                              .arg(chat)
                              .repeated(3);
        // Every second answer gets one citation: in 20 turns these are turns 1, 5, 9, 13 and 17,
        // so both answers with and without citations are stored and decoded.
        if (k % 2 && k % 4 == 1)
            m.citations.append({QStringLiteral("https://example.org/%1").arg(k),
                                QStringLiteral("Source"), std::nullopt});
        messages.append(m);
    }
    return messages;
}

// Reads the timer without stopping it, in fractions of a millisecond, so a later call on the same
// timer gives a larger figure.
double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Flushes after each row so that progress shows at once even when the output goes to a pipe or a
// file.
void line(const char *what, double millis, const QString &extra = {})
{
    std::printf("%-58s %10.1f ms  %s\n", what, millis, extra.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // BENCH_DATA_DIR keeps the store between runs: a second run skips the saving.
    QTemporaryDir dir;
    const QString root = qEnvironmentVariableIsSet("BENCH_DATA_DIR")
                             ? qEnvironmentVariable("BENCH_DATA_DIR")
                             : dir.path();
    // Both variables are set before the application object and the first use of the services, so
    // that paths resolved from them fall under root and not in the user's own directories.
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    QCoreApplication app(argc, argv);
    // The first argument counts only when a new store is filled; with a kept store the ids come
    // from what it holds.
    const int chats = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    ChatDataService &service = ChatDataService::shared();
    const bool reuse = QFileInfo::exists(PersistenceController::stableStoreURL());
    // Chats are dated one minute apart from here. With 10,000 of them the last falls just under
    // seven days after the first, so all have distinct dates in the past.
    const QDateTime start = QDateTime::currentDateTime().addDays(-400);
    QList<QUuid> ids;
    QElapsedTimer t;

    if (reuse) {
        // Prepending reverses the order in which loadAllSessions returns the chats.
        for (const RecentChat &chat : service.loadAllSessions())
            ids.prepend(chat.id);
    } else {
        for (int n = 0; n < chats; ++n)
            ids.append(QUuid::createUuid());
        double saving = 0;
        for (int n = 0; n < chats; ++n) {
            const QList<ChatMessage> messages = conversation(n, 20);
            // The timer restarts after the conversation is built, so the sum covers the saves
            // alone.
            t.restart();
            service.saveSession(ids[n], QStringLiteral("Chat %1").arg(n), messages,
                                start.addSecs(n * 60), std::nullopt);
            saving += ms(t);
        }
        line(qPrintable(
                 QStringLiteral("saveSession x %1 (20 turns each, one save per chat)").arg(chats)),
             saving, QStringLiteral("%1 ms/chat").arg(saving / chats, 0, 'f', 3));

        // Saves again under an id and date already stored, with a new title, so this measures
        // replacing a chat in a full store and not adding one.
        const int middle = chats / 2;
        t.restart();
        service.saveSession(ids[middle], QStringLiteral("Chat resaved"), conversation(middle, 20),
                            start.addSecs(middle * 60), std::nullopt);
        line(qPrintable(QStringLiteral("saveSession of one existing chat among %1").arg(chats)),
             ms(t));
    }

    const QString path = PersistenceController::stableStoreURL();
    // Drops the shared controller so that the first load below has to open the store again and its
    // time includes that.
    PersistenceController::resetSharedForTesting();
    std::printf("store file: %.1f MB\n", double(QFileInfo(path).size()) / 1e6);

    t.restart();
    QList<RecentChat> all = service.loadAllSessions();
    line("loadAllSessions, first call (opens the store)", ms(t),
         QStringLiteral("%1 chats").arg(all.size()));
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    for (int round = 0; round < rounds; ++round) {
        // The previous round's list is freed before the timer restarts; otherwise its release
        // would be counted in this round.
        all.clear();
        t.restart();
        all = service.loadAllSessions();
        // Milliseconds times 1,000 over the chat count: 500 ms for 10,000 chats prints as 50.0
        // us/chat.
        line("loadAllSessions", ms(t),
             QStringLiteral("%1 us/chat").arg(ms(t) * 1000.0 / all.size(), 0, 'f', 1));
    }
    all.clear();
    {
        // Repeats the load in two separately timed steps, fetch and decode. The enclosing block
        // ends the use of the context and the rows before the controller is reset further down.
        ObjectContext &context = PersistenceController::shared().viewContext();
        t.restart();
        const auto rows = context.fetch<CDChatSession>(FetchRequest::all().newestFirst());
        line("  of which fetching the rows", ms(t));
        t.restart();
        qsizetype turns = 0;
        for (const CDChatSession &row : *rows)
            turns += ChatDataService::decodeMessages(row.messagesJSON())->size();
        line("  of which decoding the conversations", ms(t), QStringLiteral("%1 turns").arg(turns));
    }

    // The lists' reads: every chat's summary, and the summaries of every chat by id (the
    // archived page over a fully archived store). The summaries are read from the store once and
    // then kept until the store changes, so only the first round reads.
    for (int round = 0; round < rounds; ++round) {
        t.restart();
        const QList<RecentChat> summaries = service.loadChatSummaries();
        line(round == 0 ? "loadChatSummaries (every chat, no conversations)"
                        : "loadChatSummaries again (kept from the first)",
             ms(t), QStringLiteral("%1 chats").arg(summaries.size()));
    }
    for (int round = 0; round < rounds; ++round) {
        t.restart();
        const QList<RecentChat> summaries = service.loadChatSummaries(ids);
        line("loadChatSummaries of every chat's id", ms(t),
             QStringLiteral("%1 chats").arg(summaries.size()));
    }
    {
        // A store of the version whose lists were ordered by a plain date index: opening it
        // makes the summaries' index once.
        PersistenceController::resetSharedForTesting();
        // The controller is reset before this direct connection changes the indexes, and the
        // connection is closed before the controller opens the file, so the two don't hold it at
        // once.
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        // IF EXISTS and IF NOT EXISTS let both statements succeed whichever of the two indexes the
        // file already has.
        sqlite3_exec(db,
                     "DROP INDEX IF EXISTS CDChatSession_summary;"
                     "CREATE INDEX IF NOT EXISTS CDChatSession_createdAt ON CDChatSession "
                     "(createdAt DESC)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        t.restart();
        PersistenceController::shared();
        line("opening a store of the previous version (index made once)", ms(t));
        // The second opening finds the index made by the first, so the gap between the two times
        // is roughly the cost of making it.
        PersistenceController::resetSharedForTesting();
        t.restart();
        PersistenceController::shared();
        line("opening the store again", ms(t));
    }

    const QUuid project = ProjectDataService::shared().createProject(QStringLiteral("Work"));
    // Indexes ids directly, so the run needs at least 200 chats. The assignments are left out of
    // the timings, which start after the loop.
    for (int n = 0; n < 200; ++n)
        ProjectDataService::shared().assignChat(ids[n], project);
    t.restart();
    const auto projects = ProjectDataService::shared().loadAllProjects();
    line("loadAllProjects (one project of 200 chats)", ms(t));
    t.restart();
    const auto projectChats = ProjectDataService::shared().loadChats(project);
    line("loadChats(forProject:) of 200 chats", ms(t));

    const QList<ChatMessage> long1000 = conversation(-1, 1000);
    // A fresh id makes the first save an insertion; the second save reuses it with the same
    // messages and so measures rewriting a long chat. With a kept store, each run adds one such
    // chat.
    const QUuid longId = QUuid::createUuid();
    t.restart();
    service.saveSession(longId, QStringLiteral("Long"), long1000, QDateTime::currentDateTime(),
                        std::nullopt);
    line("saveSession of a new 1,000-turn chat", ms(t));
    t.restart();
    service.saveSession(longId, QStringLiteral("Long"), long1000, QDateTime::currentDateTime(),
                        std::nullopt);
    line("saveSession of the 1,000-turn chat again", ms(t));
    t.restart();
    // Encodes the same messages once more on their own, to show how much of a save goes into
    // encoding. The size is cut down to whole units of 1,024.
    const auto encoded = ChatDataService::encodeMessages(long1000);
    line("  of which encodeMessages", ms(t), QStringLiteral("%1 KB").arg(encoded->size() / 1024));
    t.restart();
    const auto loaded = service.loadSession(longId);
    line("loadSession of the 1,000-turn chat", ms(t),
         QStringLiteral("%1 turns").arg(loaded->messages.size()));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, hence the division by 1,024. It is the highest value
    // since the process began, so it covers the filling of a new store as well as the loads.
    std::printf("peak resident memory: %.0f MB\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
