// Figures for the chat session: one chunk applied to a reply of 100 KB (engine, list model
// and a view reading the changed row), and the save at the end of a reply of a 1,000-turn
// chat. Events are fed to the session's connection handler directly; no socket is opened.
// Prints times; never passes or fails on them.
#include "BenchEnvironment.h"

#include "backend/RealtimeDatabaseClient.h"
#include "backend/RemoteConfigurationService.h"
#include "backend/WebSocketService.h"
#include "chat/ChatViewModel.h"
#include "core/WSIncomingEvent.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

double us(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e3;
}

void line(const char *what, double value, const char *unit, const QString &extra = {})
{
    std::printf("%-62s %10.1f %s  %s\n", what, value, unit, extra.toUtf8().constData());
    std::fflush(stdout);
}

WSIncomingEvent event(const QString &type, const std::optional<QString> &content = {})
{
    WSIncomingEvent e;
    e.type = type;
    e.content = content;
    return e;
}

QList<ChatMessage> conversation(int turns)
{
    QList<ChatMessage> messages;
    messages.reserve(turns);
    for (int k = 0; k < turns; ++k) {
        ChatMessage m;
        m.role = k % 2 ? ChatMessage::MessageRole::assistant : ChatMessage::MessageRole::user;
        m.content = k % 2
                        ? QStringLiteral("Here is a longer answer with some detail. ").repeated(14)
                        : QStringLiteral("Question %1, asked plainly? ").arg(k).repeated(3);
        if (k % 4 == 1)
            m.citations.append({QStringLiteral("https://example.org/%1").arg(k),
                                QStringLiteral("Source"), std::nullopt});
        messages.append(m);
    }
    return messages;
}

struct Stats {
    double median;
    double p95;
    double max;
};

Stats stats(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples.at(samples.size() / 2), samples.at(samples.size() * 95 / 100), samples.last()};
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    environment.applicationCreated();

    // The environment's configuration database, one the stand-in does not serve: the built-in
    // defaults.
    RemoteConfigurationService config(QUrl(qEnvironmentVariable("LANTERNFOX_CONFIG_DB_URL")));
    config.databaseClient()->setBackoff([](int) { return 3600 * 1000; });
    ChatViewModel::Options options;
    options.socketURL = QString(); // no connection: the reply waits, events are fed by hand
    options.connectionWait = std::chrono::hours(1);
    options.remoteConfiguration = &config;

    // --- one chunk on a 100 KB reply ----------------------------------------------------------
    {
        ChatViewModel vm(options);
        vm.loadChat(RecentChat{.title = QStringLiteral("Bench"),
                               .messages = conversation(200),
                               .createdAt = QDateTime::currentDateTime()});
        vm.setComposerText(QStringLiteral("Write a long essay."));
        vm.sendMessage();
        ChatMessageListModel *model = vm.messagesModel();
        // What a bound view does on every change: read the changed row's text.
        qsizetype seen = 0;
        int changedRows = 0;
        QObject::connect(
            model, &QAbstractItemModel::dataChanged,
            [&](const QModelIndex &top, const QModelIndex &bottom) {
                changedRows += bottom.row() - top.row() + 1;
                seen += model->data(top, ChatMessageListModel::ContentRole).toString().size();
            });
        const auto handler = vm.webSocketService()->onEvent;
        handler(event(QStringLiteral("chunk"), QString(100 * 1024, QLatin1Char('x'))));

        const QString piece = QStringLiteral("a chunk of 24 characters");
        QList<double> samples;
        const int chunks = 1000; // the reply stays between 100 and 124 KB
        changedRows = 0;
        for (int i = 0; i < chunks; ++i) {
            QElapsedTimer t;
            t.start();
            handler(event(QStringLiteral("chunk"), piece));
            samples.append(us(t.nsecsElapsed()));
        }
        const Stats s = stats(samples);
        line("chunk on a 100 KB reply in a 201-turn chat, median", s.median, "us",
             QStringLiteral("p95 %1 us, max %2 us").arg(s.p95, 0, 'f', 1).arg(s.max, 0, 'f', 1));
        line("rows announced per chunk", double(changedRows) / chunks, "rows");
        line("reply length after the run", double(vm.messages().last().content.size()) / 1024,
             "KiB", seen > 0 ? QString() : QStringLiteral("(no view read)"));
    }

    // --- the save at the end of a reply of a 1,000-turn chat ----------------------------------
    {
        ChatViewModel vm(options);
        const QList<ChatMessage> turns = conversation(999);
        RecentChat chat{.title = QStringLiteral("Long chat"),
                        .messages = turns,
                        .createdAt = QDateTime::currentDateTime()};
        ChatDataService::shared().saveSession(chat.id, chat.title, chat.messages, chat.createdAt,
                                              chat.projectID);
        vm.loadChat(chat);
        vm.setComposerText(QStringLiteral("One more question?"));
        vm.sendMessage(); // 1,000 turns with the placeholder
        const auto handler = vm.webSocketService()->onEvent;
        const QString answer = QStringLiteral("Here is the final answer. ").repeated(40);

        QList<double> samples;
        for (int run = 0; run < 20; ++run) {
            QElapsedTimer t;
            t.start();
            handler(event(QStringLiteral("complete"), answer));
            samples.append(us(t.nsecsElapsed()) / 1000);
            // The next reply replaces this answer: 1,000 turns again, nothing saved yet.
            vm.regenerateAssistantResponse(vm.messages().last().id);
        }
        const Stats s = stats(samples);
        const qsizetype bytes = ChatDataService::encodeMessages(vm.messages())->size();
        line("end of a reply, 1,000-turn chat saved, median", s.median, "ms",
             QStringLiteral("p95 %1 ms, max %2 ms, %3 KiB of turns")
                 .arg(s.p95, 0, 'f', 1)
                 .arg(s.max, 0, 'f', 1)
                 .arg(bytes / 1024));

        QList<double> encodeOnly;
        for (int run = 0; run < 20; ++run) {
            QElapsedTimer t;
            t.start();
            (void)ChatDataService::encodeMessages(vm.messages());
            encodeOnly.append(us(t.nsecsElapsed()) / 1000);
        }
        line("  of which encoding the turns, median", stats(encodeOnly).median, "ms");
    }
    return 0;
}
