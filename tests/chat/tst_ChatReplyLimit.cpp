// A reply has a size limit: a backend that streams on past it is cut off there, over a real
// socket to the stand-in, with a real store in the test's own data folder.
#include "FreshStore.h"
#include "StandinChatBackend.h"
#include "StandinConfigDatabase.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "TestEnvironment.h"

#include "backend/AnalyticsManager.h"
#include "backend/RemoteConfigurationService.h"
#include "backend/WebSocketService.h"
#include "chat/ChatViewModel.h"
#include "platform/UserDefaults.h"
#include "reviews/MilestoneReviewManager.h"
#include "reviews/ReviewRequester.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"
#include "usagecount/DudavaUsageManager.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

using Fault = StandinChatBackend::Fault;

namespace {

constexpr qsizetype maxReply = ChatViewModel::maxReplyCharacters;
// The piece a hostile backend streams in: the limit is a whole number of them.
constexpr qsizetype piece = 16 * 1024;
static_assert(maxReply % piece == 0);

QString frame(const QString &type, const QString &content)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"type", type}, {"content", content}}).toJson());
}

// The stand-in, a configuration service on its tree and one chat session on its socket.
struct Fixture {
    StandinServer server;
    StandinChatBackend *chat = nullptr;
    std::unique_ptr<TestSupport::StandinEnvironment> environment;
    std::unique_ptr<RemoteConfigurationService> config;
    std::unique_ptr<ChatViewModel> vm;
    QList<RecentChat> saved;

    Fixture()
    {
        if (!server.listen())
            qFatal("stand-in cannot listen");
        chat = server.module<StandinChatBackend>();
        chat->setChunkInterval(0);
        environment = std::make_unique<TestSupport::StandinEnvironment>(
            server, TestSupport::StandinEnvironment::Analytics);
        AnalyticsManager::resetForTesting();
        server.module<StandinConfigDatabase>()->put(
            "Web/ApplicationConfiguration",
            QJsonObject{{"identifier", "6740213958"}, {"isAnalyticsEnabled", false}});
        config = std::make_unique<RemoteConfigurationService>(
            TestSupport::StandinEnvironment::configDatabase(server));
        config->databaseClient()->setBackoff([](int) { return 0; });
        if (!QTest::qWaitFor([&] { return config->isDataLoaded(); }))
            qFatal("configuration did not load");
        ChatViewModel::Options options;
        options.socketURL = server.webSocketBase().toString() + "/prod/";
        options.remoteConfiguration = config.get();
        vm = std::make_unique<ChatViewModel>(options);
        vm->onChatSaved = [this](const RecentChat &c) { saved << c; };
    }

    bool send(const QString &text)
    {
        vm->setComposerText(text);
        return vm->sendMessage();
    }
    bool waitReplyEnd()
    {
        return QTest::qWaitFor([&] { return !vm->isStreaming(); }, 20000);
    }
};

} // namespace

class TestChatReplyLimit : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        TestSupport::resetStoreAndReviews();
        DudavaUsageManager::resetForTesting();
    }

    // The backend sends its frames and then holds the connection: a reply that passes the
    // limit ends at once, keeps what fits, says why, and closes the connection, so not one
    // byte more is taken in. One at the limit is whole.
    void aReplyStopsAtTheLimit_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<qsizetype>("kept");
        QTest::addColumn<bool>("cutOff");
        const QString x(piece, 'x');
        QStringList atTheLimit;
        for (qsizetype sent = 0; sent < maxReply; sent += piece)
            atTheLimit << frame("chunk", x);
        QTest::newRow("one piece past the limit")
            << (QStringList(atTheLimit) << frame("chunk", x)) << maxReply << true;
        QTest::newRow("the limit, then complete")
            << (QStringList(atTheLimit) << frame("complete", "")) << maxReply << false;
        QTest::newRow("a complete past the limit")
            << QStringList{frame("complete", QString(maxReply + 1, 'y'))} << maxReply << true;
        // After one character, the pair that crosses the limit is left out whole.
        QStringList pairs{frame("chunk", "a")};
        for (qsizetype sent = 1; sent <= maxReply; sent += piece)
            pairs << frame("chunk", QStringLiteral("\U0001F600").repeated(piece / 2));
        QTest::newRow("a pair across the limit") << pairs << maxReply - 1 << true;
    }
    void aReplyStopsAtTheLimit()
    {
        QFETCH(QStringList, frames);
        QFETCH(qsizetype, kept);
        QFETCH(bool, cutOff);
        Fixture f;
        f.chat->queueRequestFault(Fault::NoReply);
        QVERIFY(f.send("Tell me everything"));
        QTRY_COMPARE(f.chat->requests().size(), 1);
        const int connection = f.chat->requests().first().connectionId;
        for (const QString &text : std::as_const(frames))
            QVERIFY(f.chat->sendText(connection, text));
        QVERIFY(f.waitReplyEnd());

        const ChatMessage reply = f.vm->messages().at(1);
        QCOMPARE(reply.content.size(), kept);
        QVERIFY(!reply.content.back().isHighSurrogate());
        QVERIFY(!reply.isStreaming);
        QCOMPARE(reply.isCutOff, cutOff);
        QCOMPARE(reply.isTooLong, cutOff);
        if (cutOff) {
            // The client closed the connection; the stand-in never did.
            QTRY_VERIFY(f.chat->connection(connection)->closeCode.has_value());
            QCOMPARE(*f.chat->connection(connection)->closeCode, 1000);
            QVERIFY(!f.chat->connection(connection)->closedByServer);
        }

        // Stored as shown, and so a fresh start reads it.
        QCOMPARE(f.saved.last().messages.at(1).content.size(), kept);
        QCOMPARE(f.saved.last().messages.at(1).isTooLong, cutOff);
        const QUuid id = f.saved.last().id;
        f.vm.reset();
        PersistenceController::resetSharedForTesting();
        const std::optional<RecentChat> stored = ChatDataService::shared().loadSession(id);
        QVERIFY(stored);
        QCOMPARE(stored->messages.at(1).content.size(), kept);
        QCOMPARE(stored->messages.at(1).isCutOff, cutOff);
        QCOMPARE(stored->messages.at(1).isTooLong, cutOff);
    }

    // The next question is answered in full on a new connection, and a drop there is a drop
    // again, not a reply too long.
    void theNextReplyStartsAfresh()
    {
        Fixture f;
        f.chat->queueRequestFault(Fault::NoReply);
        QVERIFY(f.send("Tell me everything"));
        QTRY_COMPARE(f.chat->requests().size(), 1);
        QVERIFY(f.chat->sendText(f.chat->requests().first().connectionId,
                                 frame("complete", QString(maxReply + 1, 'y'))));
        QVERIFY(f.waitReplyEnd());
        QVERIFY(f.vm->messages().at(1).isTooLong);

        QVERIFY(f.send("Something short"));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.chat->requests().size(), 2);
        QVERIFY(f.chat->requests().at(1).connectionId != f.chat->requests().at(0).connectionId);
        QCOMPARE(f.vm->messages().at(3).content,
                 StandinChatBackend::answerFor(f.chat->requests().at(1).payload));
        QVERIFY(!f.vm->messages().at(3).isCutOff);

        f.chat->queueRequestFault(Fault::CloseMidStream);
        QVERIFY(f.send("And again"));
        QVERIFY(f.waitReplyEnd());
        QVERIFY(f.vm->messages().at(5).isCutOff);
        QVERIFY(!f.vm->messages().at(5).isTooLong);
        QVERIFY(f.vm->messages().at(1).isTooLong);
    }
};

LANTERNFOX_TEST_MAIN(TestChatReplyLimit)
#include "tst_ChatReplyLimit.moc"
