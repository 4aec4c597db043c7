// Figures for the settings screen: the Archived page over 10,000 archived chats (load, then
// one search keystroke) and the all-chats text export of 1,000 chats of 200 messages (build
// the text, then write it). Prints times; never passes or fails on them.
#include "BenchEnvironment.h"

#include "platform/FileWriter.h"
#include "platform/UserDefaults.h"
#include "settings/AllChatsExport.h"
#include "settings/ArchivedChatsModel.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdio>

namespace {

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void line(const char *what, double millis, const QString &extra = {})
{
    std::printf("%-58s %10.1f ms  %s\n", what, millis, extra.toUtf8().constData());
    std::fflush(stdout);
}

QList<ChatMessage> conversation(int turns)
{
    QList<ChatMessage> messages;
    messages.reserve(turns);
    for (int k = 0; k < turns; ++k) {
        ChatMessage m;
        m.role = k % 2 ? ChatMessage::MessageRole::assistant : ChatMessage::MessageRole::user;
        m.content = k % 2
                        ? QStringLiteral("An answer of a few sentences, with detail. ").repeated(8)
                        : QStringLiteral("A question asked plainly?");
        messages.append(m);
    }
    return messages;
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    BenchEnvironment::applicationCreated();

    MainViewModel::Services services;
    services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
    services.standardDomain = &UserDefaults::standard();
    services.languageHandler = &LanguageHandler::shared();
    services.loadAllSessions = [] { return ChatDataService::shared().loadAllSessions(); };
    services.loadSession = [](const QUuid &id) {
        return ChatDataService::shared().loadSession(id);
    };
    MainViewModel state(services);
    MainViewModel::setSharedForTesting(&state);

    // --- Archived page ---
    constexpr int archivedCount = 10000;
    QElapsedTimer timer;
    timer.start();
    QSet<QUuid> archived;
    const QDateTime base = QDateTime::currentDateTimeUtc();
    const QList<ChatMessage> shortChat = conversation(4);
    for (int n = 0; n < archivedCount; ++n) {
        const QUuid id = QUuid::createUuid();
        ChatDataService::shared().saveSession(id,
                                              QStringLiteral("Archived chat %1 about lamps").arg(n),
                                              shortChat, base.addSecs(-n), std::nullopt);
        archived.insert(id);
    }
    line("store 10,000 chats of 4 turns (set-up)", ms(timer));
    state.setArchivedChatIDs(archived);

    ArchivedChatsModel model;
    timer.restart();
    model.reload();
    line("Archived page: load 10,000 archived chats", ms(timer),
         QStringLiteral("%1 rows").arg(model.count()));
    timer.restart();
    model.setSearchText(QStringLiteral("9"));
    line("Archived page: one search keystroke", ms(timer),
         QStringLiteral("%1 rows").arg(model.count()));

    // --- All-chats export ---
    constexpr int exportChats = 1000;
    QList<RecentChat> chats;
    chats.reserve(exportChats);
    const QList<ChatMessage> longChat = conversation(200);
    for (int n = 0; n < exportChats; ++n) {
        RecentChat chat;
        chat.title = QStringLiteral("Chat %1").arg(n);
        chat.createdAt = base.addSecs(-n);
        chat.messages = longChat;
        chats.append(chat);
    }
    const ChatExportService::ExportDate date{base, QLocale(QStringLiteral("en_US")),
                                             QTimeZone::utc()};
    timer.restart();
    const QString text =
        AllChatsExport::buildStructuredChatText(AllChatsExport::oldestFirst(chats), date);
    line("export: build the text of 1,000 chats x 200 messages", ms(timer),
         QStringLiteral("%1 MB").arg(double(text.size()) * 2 / 1e6, 0, 'f', 1));
    QTemporaryDir out;
    timer.restart();
    const QByteArray bytes = text.toUtf8();
    QString reason;
    const bool written =
        FileWriter::standard()->writeFileExplaining(out.filePath("all.txt"), bytes, reason);
    line("export: encode and write atomically", ms(timer),
         QStringLiteral("%1 MB %2")
             .arg(double(bytes.size()) / 1e6, 0, 'f', 1)
             .arg(written ? QStringLiteral("written") : reason));

    MainViewModel::setSharedForTesting(nullptr);
    return 0;
}
