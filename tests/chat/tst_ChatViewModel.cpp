// The chat session against the in-process stand-in over real sockets, with a real store in
// the test's own data folder.
#include "FreshStore.h"
#include "ManualClock.h"
#include "ScriptedSpeech.h"
#include "StandinAnalyticsIntake.h"
#include "StandinChatBackend.h"
#include "StandinConfigDatabase.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "StandinUploads.h"
#include "StoredChats.h"
#include "TestEnvironment.h"

#include "backend/AnalyticsManager.h"
#include "backend/RemoteConfigurationService.h"
#include "backend/WebSocketService.h"
#include "chat/ChatRequestBuilder.h"
#include "chat/ChatViewModel.h"
#include "composer/PromptEnhancer.h"
#include "platform/ComputerName.h"
#include "platform/DeploymentSettings.h"
#include "platform/ScriptedAudioInput.h"
#include "platform/ScriptedMediaPermissionProvider.h"
#include "platform/ScriptedSpeechRecognizer.h"
#include "platform/UserDefaults.h"
#include "reviews/MilestoneReviewManager.h"
#include "reviews/ReviewRequester.h"
#include "shell/LanguageHandler.h"
#include "store/CDChatSession.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"
#include "store/ProjectDataService.h"
#include "usagecount/DudavaUsageManager.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>

using Fault = StandinChatBackend::Fault;
using namespace std::chrono_literals;

namespace {

// Runs a ChatViewModel over real local sockets and compares three views of each exchange: the
// turns in memory, the request the server recorded and the chat in the store. A test builds a
// Fixture, which starts the server, loads configuration and then creates the session; the test
// queues server behaviour, sends text, waits for streaming to end and checks the result. Fault
// settings and clock moves must come before the step they are meant to affect, because sockets and
// timers act on their own afterwards. Settings, the store and the usage count outlive a session,
// so init() resets them before a test.
QJsonObject appConfig(qint64 contextLimit = 0, bool showToggle = false)
{
    return QJsonObject{{"identifier", "6740213958"},
                       {"isAnalyticsEnabled", false},
                       {"contextMessageLimit", contextLimit},
                       {"showContextToggle", showToggle}};
}

using StoredChats::turn;
ChatMessage user(const QString &text)
{
    return turn(ChatMessage::MessageRole::user, text);
}
ChatMessage assistant(const QString &text)
{
    return turn(ChatMessage::MessageRole::assistant, text);
}

QStringList contents(const QList<ChatMessage> &messages)
{
    QStringList out;
    for (const ChatMessage &m : messages)
        out << m.content;
    return out;
}

// The text of every message of a request, in order.
QStringList wireTexts(const QJsonObject &payload)
{
    QStringList out;
    for (const QJsonValue &v : payload.value("messages").toArray()) {
        const QJsonValue content = v.toObject().value("content");
        // Content has two shapes on the wire: a plain string, or an array of items. Array items
        // are joined with a bar, and an item without text leaves an empty part, so a file followed
        // by "Hi" reads as "|Hi".
        if (content.isString()) {
            out << content.toString();
            continue;
        }
        QStringList items;
        for (const QJsonValue &item : content.toArray())
            items << item.toObject().value("text").toString();
        out << items.join('|');
    }
    return out;
}

// Gives one role per message in the same order as wireTexts, so an index found in one list is good
// for the other. requestSizeCap relies on that.
QStringList wireRoles(const QJsonObject &payload)
{
    QStringList out;
    for (const QJsonValue &v : payload.value("messages").toArray())
        out << v.toObject().value("role").toString();
    return out;
}

// The stand-in (chat socket, configuration tree, analytics intake), a configuration service
// on its tree and one chat session on its socket.
struct Fixture {
    // Declared first, so it is destroyed last: members go in reverse order, and the session, the
    // configuration service and the environment are gone before the server they talk to.
    StandinServer server;
    // These three pointers are borrowed from the server and set in the constructor after listen()
    // succeeds. They are not deleted here and are good for as long as the server is.
    StandinChatBackend *chat = nullptr;
    StandinConfigDatabase *db = nullptr;
    StandinAnalyticsIntake *intake = nullptr;
    std::unique_ptr<TestSupport::StandinEnvironment> environment;
    std::unique_ptr<RemoteConfigurationService> config;
    std::unique_ptr<ChatViewModel> vm;
    // One entry per save, not per chat. A first send that gets its answer leaves two: the user
    // turn alone, then both turns.
    QList<RecentChat> saved;
    int completed = 0;
    QHash<QUuid, QStringList> shown; // every text each turn showed, in order

    // Returns once configuration is loaded, but does not wait for the chat socket, which is still
    // connecting. A test whose faults or counts depend on the first connection calls
    // waitConnected() itself. The wait and silence limits can be shortened so that a timeout test
    // takes a fraction of a second.
    explicit Fixture(std::chrono::milliseconds wait = ChatViewModel::defaultConnectionWait,
                     const QJsonObject &application = appConfig(),
                     std::chrono::milliseconds silence = ChatViewModel::defaultReplySilenceLimit,
                     ClockTimers *clock = nullptr)
    {
        // qFatal ends the whole run. QVERIFY would merely return from the constructor, and the
        // test would go on with a half-built fixture.
        if (!server.listen())
            qFatal("stand-in cannot listen");
        chat = server.module<StandinChatBackend>();
        db = server.module<StandinConfigDatabase>();
        intake = server.module<StandinAnalyticsIntake>();
        chat->setChunkInterval(2);
        environment = std::make_unique<TestSupport::StandinEnvironment>(
            server, TestSupport::StandinEnvironment::Analytics);
        AnalyticsManager::resetForTesting();

        // The tree is filled before the service starts reading it, so its first load can already
        // carry these values. The zero backoff removes pauses between reconnects. The wait
        // compares the identifier as well as the loaded flag, since the flag alone does not tell
        // whose values were loaded.
        db->put("Web/ApplicationConfiguration", application);
        config = std::make_unique<RemoteConfigurationService>(
            TestSupport::StandinEnvironment::configDatabase(server));
        config->databaseClient()->setBackoff([](int) { return 0; });
        if (!QTest::qWaitFor([&] {
                return config->isDataLoaded() && config->applicationConfig().identifier ==
                                                     application.value("identifier").toString();
            }))
            qFatal("configuration did not load");

        // The composer uploads to the stand-in, reading the address as the app does.
        qputenv("LANTERNFOX_BACKEND_URL", server.httpBase().toString().toUtf8());
        ChatViewModel::Options options;
        options.socketURL = server.webSocketBase().toString() + "/prod/";
        options.connectionWait = wait;
        options.replySilenceLimit = silence;
        options.clock = clock;
        options.remoteConfiguration = config.get();
        vm = std::make_unique<ChatViewModel>(options);
        // Removed as soon as the session has been built, so the address does not leak into objects
        // created later in the process.
        qunsetenv("LANTERNFOX_BACKEND_URL");
        // Records the text on any announced change, whatever its role, so a change of a flag
        // repeats the last text. Only the first row of the range is read, which fits changes that
        // cover a single row. An inserted row is not announced this way, so a placeholder's first
        // empty text is not recorded by its insertion.
        QObject::connect(vm->messagesModel(), &QAbstractItemModel::dataChanged, vm.get(),
                         [this](const QModelIndex &top) {
                             const ChatMessage &m = vm->messages().at(top.row());
                             shown[m.id] << m.content;
                         });
        vm->onChatSaved = [this](const RecentChat &c) { saved << c; };
        vm->onAssistantResponseCompleted = [this] { ++completed; };
    }

    // The session opens its socket when it is created and the handshake finishes later, in the
    // event loop. Waiting here also makes sure that a connection fault queued next is taken by a
    // later handshake and not by the session's first one.
    bool waitConnected()
    {
        return QTest::qWaitFor([&] { return vm->webSocketService()->isConnected(); });
    }
    // Closes the session's idle connection from the server side.
    bool dropIdleConnection()
    {
        if (!waitConnected())
            return false;
        // The newest connection is taken to be the session's, so this must run before anything
        // else connects. It returns after the client has noticed the close; a send made earlier
        // could still go out on the dying socket instead of opening a new one.
        const int id = chat->connections().last().id;
        chat->closeConnection(id);
        return QTest::qWaitFor([&] { return !vm->webSocketService()->isConnected(); });
    }
    // The first answer quickly, the second slowly: the first is still streaming, and ends,
    // while the second one streams.
    void overlapTheFirstTwoAnswers()
    {
        // Queued faults are used up one per request, in order, so the first request streams
        // normally and the second slowly. At these intervals an answer of 20 chunks takes about
        // 200 ms the first way and 1200 ms the second, which leaves the first time to finish
        // inside the second.
        chat->queueRequestFault(Fault::None);
        chat->queueRequestFault(Fault::SlowStream);
        chat->setChunkInterval(10);
        chat->setSlowChunkInterval(60);
    }
    // The turn only ever showed beginnings of `answer`, and ended with all of it.
    bool grewInto(const QUuid &id, const QString &answer) const
    {
        // Comparing the final text alone could miss a foreign chunk that was shown for a moment
        // and then overwritten. For the answer "Hello world", the texts "Hel" and "Hello world"
        // pass, while "HelX" fails even if the right text follows. A turn that was never announced
        // fails too.
        const QStringList texts = shown.value(id);
        for (const QString &text : texts)
            if (!answer.startsWith(text))
                return false;
        return !texts.isEmpty() && texts.last() == answer;
    }
    // Types and sends in one go and returns what sendMessage() returns, so callers can tell a
    // refused send. Over this call inputTextVersion grows by one, for the clearing done by the
    // send and not for the typing.
    bool send(const QString &text)
    {
        vm->setComposerText(text);
        return vm->sendMessage();
    }
    // isStreaming stays on across resends, so this waits for the whole reply and not for one
    // attempt. It returns true at once when nothing is streaming, which is why callers check first
    // that the send was accepted.
    bool waitReplyEnd(int ms = 10000)
    {
        return QTest::qWaitFor([&] { return !vm->isStreaming(); }, ms);
    }
    // Works out the answer from the recorded payload, so tests need no fixed text. The index
    // counts requests that reached the server, resends included; a handshake that was refused or
    // stalled adds none.
    QString answerTo(int request) const
    {
        return StandinChatBackend::answerFor(chat->requests().at(request).payload);
    }
    // A chat stored through the data service and opened in the session.
    RecentChat openStored(const QList<ChatMessage> &messages, const QString &title = "Stored")
    {
        // The chat is written straight to the store and then loaded, so the session's save
        // callback does not fire for it. The date lies a day back so that a session which put
        // today's date on an opened chat would be noticed. The returned copy carries the ids and
        // the date to compare with.
        RecentChat c;
        c.title = title;
        c.messages = messages;
        c.createdAt = QDateTime::currentDateTime().addDays(-1);
        ChatDataService::shared().saveSession(c.id, c.title, c.messages, c.createdAt, c.projectID);
        vm->loadChat(c);
        return c;
    }
};

int storedChatCount()
{
    return int(ChatDataService::shared().loadAllSessions().size());
}

// The stored chat as a fresh process would read it.
std::optional<RecentChat> reloadFromDisk(const QUuid &id)
{
    // Dropping the shared controller makes the next access open the store again, so a value that
    // was only held in memory does not come back. The result is empty when the chat is not stored.
    PersistenceController::resetSharedForTesting();
    return ChatDataService::shared().loadSession(id);
}

} // namespace

class TestChatViewModel : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each row of its table, so the
    // rows do not inherit stored chats, preferences or counts from one another.
    void init()
    {
        TestSupport::failOnAnyWarning();
        // Both values sit in the settings and outlive a session. A model id left by resolvedModel
        // would change the model other tests expect, and a leftover count of 1 would bring the
        // review prompt after the first reply, not the second.
        UserDefaults::settingsSuite().remove(ChatViewModel::selectedModelPreferenceKey);
        UserDefaults::settingsSuite().remove("successfulQueryReviewCount");
        TestSupport::resetStoreAndReviews();
        DudavaUsageManager::resetForTesting();
    }

    // A PDF chosen in the composer reaches the backend as a file of the user turn, before its
    // text, also when a response style adds a message after the turn.
    void aSentPdfReachesTheBackend_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("no style") << QString();
        QTest::newRow("with a style") << QString("Concise");
    }
    void aSentPdfReachesTheBackend()
    {
        QFETCH(QString, style);
        Fixture f;
        QVERIFY(f.waitConnected());
        QTemporaryDir dir;
        const QString path = dir.filePath("Quarterly report.pdf");
        {
            // The scope ends the painter and then the writer before the upload starts. The PDF is
            // complete on disk only after both are gone, so uploading inside the block could send
            // a cut file.
            QPdfWriter writer(path);
            QPainter painter(&writer);
            painter.drawText(100, 100, "First quarter");
        }
        f.vm->setSelectedResponseStyles(style);
        f.vm->uploadAttachmentFile(QUrl::fromLocalFile(path));
        // All three conditions are needed: the upload flag is also down before an upload begins,
        // and an entry can be listed before it has its public address. The request needs that
        // address.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !f.vm->composerAttachments()->isUploadingAttachment() &&
                       !f.vm->attachments().isEmpty() &&
                       !f.vm->attachments().first().publicURL.isEmpty();
            },
            10000));
        QVERIFY(!f.vm->composerAttachments()->attachmentUploadError());
        // A copy, because the list belongs to the composer and the address is compared after the
        // send.
        const ChatAttachment file = f.vm->attachments().first();
        QVERIFY(file.isPDF());
        QCOMPARE(f.server.module<StandinUploads>()->putRequests().size(), 1);

        QVERIFY(f.send("Summarize this"));
        QCOMPARE(f.vm->messages().first().attachments.size(), 1);
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.chat->requests().size(), 1);
        const QJsonArray messages = f.chat->requests().first().payload.value("messages").toArray();
        // The style travels as a message of its own after the user turn, so the count goes from 1
        // to 2 and the turn with the file is still the first.
        QCOMPARE(messages.size(), style.isEmpty() ? 1 : 2);
        const QJsonArray items = messages.first().toObject().value("content").toArray();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).toObject().value("type").toString(), QString("media_content"));
        QCOMPARE(items.at(0).toObject().value("media_content").toObject().value("url").toString(),
                 file.publicURL);
        QCOMPARE(items.at(1).toObject().value("text").toString(), QString("Summarize this"));
        // The stand-in's answer says what it received.
        const QString answer = f.vm->messages().at(1).content;
        // The line break is part of the search, so a count of 10 or more would not pass as 1.
        QVERIFY2(answer.contains("- Attachments: 1\n"), qPrintable(answer));
        QVERIFY2(answer.contains("  - <" + file.publicURL + ">"), qPrintable(answer));
        QVERIFY2(answer.contains("> Summarize this"), qPrintable(answer));
    }

    // The wand's rewrite on its own connection: one request with the instruction and the
    // trimmed text, the answer replaces the text with a new version, nothing enters the chat.
    void enhancePromptRewritesTheTextThroughTheBackend()
    {
        Fixture f;
        // The chat has to be connected first. Its connection is then the first in the server's
        // list, and the check further down can tell it from the one the rewrite opens.
        QVERIFY(f.waitConnected());
        // Counts the rewrite's own callback. The fixture's counter of the same name counts
        // finished chat replies.
        int completed = 0;
        f.vm->onPromptEnhancementCompleted = [&] { ++completed; };
        f.vm->setComposerText("  plan a trip to the coast \n");
        const quint64 version = f.vm->inputTextVersion();
        f.vm->enhancePrompt();
        QVERIFY(f.vm->isEnhancingPrompt());
        QVERIFY(QTest::qWaitFor([&] { return !f.vm->isEnhancingPrompt(); }, 10000));

        QCOMPARE(f.chat->requests().size(), 1);
        const QJsonObject payload = f.chat->requests().first().payload;
        const QJsonArray messages = payload.value("messages").toArray();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().toObject().value("role").toString(), QString("user"));
        QCOMPARE(messages.first().toObject().value("content").toString(),
                 QString("Rewrite the following prompt to be clearer, more specific, and "
                         "directly actionable.\nReturn only the improved prompt text and nothing "
                         "else.\n\nPrompt:\nplan a trip to the coast"));
        QCOMPARE(payload.value("model").toString(), f.vm->resolvedModelConfig().id);
        QCOMPARE(payload.value("web_search").toBool(), false);
        // Its own connection, not the chat's.
        QVERIFY(f.chat->requests().first().connectionId != f.chat->connections().first().id);

        QCOMPARE(f.vm->inputText(), f.answerTo(0).trimmed());
        QCOMPARE(f.vm->inputTextVersion(), version + 1);
        QCOMPARE(completed, 1);
        QVERIFY(f.vm->messages().isEmpty());
        QVERIFY(f.saved.isEmpty());
    }

    // A handshake that stalls ends the rewrite at the connection wait; the text stays.
    void enhancePromptEndsWhenTheHandshakeStalls()
    {
        Fixture f;
        QVERIFY(f.waitConnected());
        // Queued after the chat has connected, so the stall is taken by the handshake that the
        // rewrite starts. The short wait has to be set before enhancePrompt(), as that call begins
        // the attempt.
        f.chat->queueConnectionFault(Fault::StallHandshake);
        f.vm->promptEnhancer()->setConnectionWait(200ms);
        f.vm->setComposerText("plan a trip");
        const quint64 version = f.vm->inputTextVersion();
        f.vm->enhancePrompt();
        QVERIFY(f.vm->isEnhancingPrompt());
        QVERIFY(QTest::qWaitFor([&] { return !f.vm->isEnhancingPrompt(); }, 10000));
        QCOMPARE(f.chat->stalledHandshakes(), 1);
        QCOMPARE(f.vm->inputText(), QString("plan a trip"));
        QCOMPARE(f.vm->inputTextVersion(), version);
        QVERIFY(f.chat->requests().isEmpty());
    }

    // Follows one reply from the typed text to the reopened store, then sends again on the same
    // connection. The spy and both listeners are attached before the send, because the search flag
    // and the first texts change as soon as the reply starts.
    void wholeRoad()
    {
        Fixture f;
        f.chat->setChunkInterval(5);
        QVERIFY(f.waitConnected());
        f.vm->setWebSearchEnabled(true);
        QSignalSpy rows(f.vm->messagesModel(), &QAbstractItemModel::dataChanged);
        QList<bool> searching;
        connect(f.vm.get(), &ChatViewModel::isSearchingChanged, this,
                [&] { searching << f.vm->isSearching(); });
        QStringList grown;
        // Changes that do not name the content role are skipped, so this list holds the growth of
        // the text and not the flag changes. The spy above keeps all changes, because it is used
        // to check the rows.
        connect(f.vm->messagesModel(), &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &top, const QModelIndex &, const QList<int> &roles) {
                    if (roles.contains(ChatMessageListModel::ContentRole))
                        grown << f.vm->messages().at(top.row()).content;
                });
        const quint64 version = f.vm->inputTextVersion();

        // The event loop does not run between the send and the checks up to waitReplyEnd(), so no
        // chunk can have arrived: the second turn is still the empty placeholder and the one save
        // is that of the user turn.
        QVERIFY(f.send("  Hello stand-in\n"));
        QCOMPARE(f.vm->inputText(), QString());
        QCOMPARE(f.vm->inputTextVersion(), version + 1);
        QCOMPARE(contents(f.vm->messages()), (QStringList{"Hello stand-in", ""}));
        QVERIFY(f.vm->messages().at(1).isStreaming);
        QVERIFY(f.vm->isStreaming());
        QCOMPARE(f.vm->streamingMessageID(), f.vm->messages().at(1).id);
        QCOMPARE(f.vm->chatTitle(), QString("Hello stand-in"));
        QVERIFY(f.vm->activeChatID());
        // The user turn is stored before the reply starts.
        QCOMPARE(f.saved.size(), 1);
        QCOMPARE(contents(f.saved.first().messages), (QStringList{"Hello stand-in"}));

        QVERIFY(f.waitReplyEnd());
        QCOMPARE(searching, (QList<bool>{true, false}));

        QCOMPARE(f.chat->requests().size(), 1);
        const QJsonObject payload = f.chat->requests().first().payload;
        // Compared as exact text, which also shows that the empty placeholder is not sent and that
        // a lone text goes out as a string and not as an item array. QJsonObject keeps its keys
        // sorted, so content comes before role.
        QCOMPARE(QJsonDocument(payload.value("messages").toArray()).toJson(QJsonDocument::Compact),
                 QByteArray("[{\"content\":\"Hello stand-in\",\"role\":\"user\"}]"));
        QCOMPARE(payload.value("model").toString(), QString("dudava-sonnet-4-6"));
        QCOMPARE(payload.value("web_search").toBool(), true);
        QCOMPARE(payload.value("user_id").toString(),
                 AnalyticsManager::shared().stableDistinctID());
        QCOMPARE(payload.value("device_name").toString(), ComputerName::current());
        QCOMPARE(payload.value("encoded_string").toString(),
                 QString(StandinChatBackend::clientToken));
        QCOMPARE(f.chat->connections().size(), 1); // the one opened at creation

        const QString answer = f.answerTo(0);
        const ChatMessage reply = f.vm->messages().at(1);
        QCOMPARE(reply.content, answer);
        QVERIFY(!reply.isStreaming);
        QCOMPARE(reply.citations.size(), 2);
        QCOMPARE(reply.citations.first().url, QString("https://example.com/standin/source-1"));
        QVERIFY(!reply.citations.at(1).cited_text);

        // Chunk by chunk, in order, and only the streaming row was announced.
        QVERIFY(grown.size() >= StandinChatBackend::chunksOf(answer).size());
        // Each text must begin with the one before it: "Hel" then "Hello" passes, while a lost,
        // repeated or swapped piece breaks the chain somewhere. The loop starts at 1 because the
        // first text has nothing before it.
        for (qsizetype i = 1; i < grown.size(); ++i)
            QVERIFY2(grown.at(i).startsWith(grown.at(i - 1)), qPrintable(QString::number(i)));
        QCOMPARE(grown.last(), answer);
        for (const QList<QVariant> &change : std::as_const(rows)) {
            QCOMPARE(change.at(0).toModelIndex().row(), 1);
            QCOMPARE(change.at(1).toModelIndex().row(), 1);
        }

        QCOMPARE(f.saved.size(), 2);
        QCOMPARE(contents(f.saved.last().messages), (QStringList{"Hello stand-in", answer}));
        QCOMPARE(f.completed, 1);
        QCOMPARE(ReviewRequester::requestCount(), 0); // the first of two
        QCOMPARE(UserDefaults::settingsSuite().integer("successfulQueryReviewCount"), 1);
        QCOMPARE(MilestoneReviewManager::recordedActionCount(), 1);
        QCOMPARE(DudavaUsageManager::shared().currentSessionCount(), 1);

        // This reopens the shared store while the session is still alive, so the second reply
        // below is saved through a store opened after the session was created.
        const std::optional<RecentChat> stored = reloadFromDisk(*f.vm->activeChatID());
        QVERIFY(stored);
        QCOMPARE(stored->title, QString("Hello stand-in"));
        QCOMPARE(stored->createdAt, f.vm->activeChatCreatedAt());
        QCOMPARE(contents(stored->messages), (QStringList{"Hello stand-in", answer}));
        QCOMPARE(stored->messages.at(1).citations.size(), 2);

        // A second reply on the same connection; the review prompt comes with every second one.
        QVERIFY(f.send("Again"));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.chat->connections().size(), 1);
        QCOMPARE(ReviewRequester::requestCount(), 1);
        QCOMPARE(f.vm->chatTitle(), QString("Hello stand-in"));
        // Both replies belong to one chat, so the later saves update its row and do not add
        // another.
        QCOMPARE(storedChatCount(), 1);
    }

    // One send and two resends make three requests. A drop before any text is retried because the
    // user has seen nothing yet; after the last attempt the fixed text goes into the turn, and the
    // chat is stored with it.
    void dropBeforeAnyTextResendsTwiceThenGivesUp()
    {
        Fixture f;
        QVERIFY(f.waitConnected());
        // A standing fault applies to each request until it is changed, unlike a queued one, which
        // is used up by one request. All three attempts have to fail here.
        f.chat->setStandingFault(Fault::CloseBeforeFirstChunk);
        // Each attempt puts a new placeholder with a new id in the turn's place. The set gathers
        // the distinct ids and skips the moments without one, so three attempts give three
        // entries, however often the signal fires.
        QSet<QUuid> placeholders;
        connect(f.vm.get(), &ChatViewModel::streamingMessageIDChanged, this, [&] {
            if (const auto id = f.vm->streamingMessageID())
                placeholders << *id;
        });
        QSignalSpy streaming(f.vm.get(), &ChatViewModel::isStreamingChanged);

        QVERIFY(f.send("Will the line hold?"));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.chat->requests().size(), 3);
        // A resend repeats the first request byte for byte: it is sent from the kept payload, and
        // a changed setting or the placeholder must not slip in.
        for (const auto &request : f.chat->requests())
            QCOMPARE(request.payloadJson, f.chat->requests().first().payloadJson);
        QCOMPARE(placeholders.size(), 3);
        QCOMPARE(streaming.size(), 2); // on once, off once: resends do not end the reply
        QCOMPARE(contents(f.vm->messages()),
                 (QStringList{"Will the line hold?", "Connection lost. Please try again."}));
        QVERIFY(!f.vm->messages().at(1).isStreaming);
        QCOMPARE(f.vm->streamRetryCount(), 2);
        QVERIFY(!f.vm->lastStreamPayload());
        QVERIFY(!f.vm->isWaitingForConnection());
        QCOMPARE(f.completed, 0);
        QCOMPARE(DudavaUsageManager::shared().currentSessionCount(), 1); // one reply, one query
        const auto stored = ChatDataService::shared().loadSession(*f.vm->activeChatID());
        QCOMPARE(contents(stored->messages), contents(f.vm->messages()));
    }

    // A resend swaps the placeholder, and that must happen at the regenerated turn's place and not
    // at the end of the chat. The single queued fault drops the first attempt, so the answer kept
    // is the one to request 1.
    void regeneratedReplyKeepsItsPlaceAcrossAResend()
    {
        Fixture f;
        f.openStored({user("u1"), assistant("a1"), user("u2"), assistant("a2")});
        QVERIFY(f.waitConnected());
        f.chat->queueRequestFault(Fault::CloseBeforeFirstChunk);
        const int savesBefore = int(f.saved.size());

        QVERIFY(f.vm->regenerateAssistantResponse(f.vm->messages().at(1).id));
        QCOMPARE(f.saved.size(), savesBefore); // nothing saved before the reply ends
        QCOMPARE(contents(f.vm->messages()), (QStringList{"u1", "", "u2", "a2"}));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.chat->requests().size(), 2);
        // The question and what came before it is sent. The later turns u2 and a2 stay in the chat
        // but are no context for an answer that stands before them.
        QCOMPARE(wireTexts(f.chat->requests().last().payload), (QStringList{"u1"}));
        QCOMPARE(contents(f.vm->messages()), (QStringList{"u1", f.answerTo(1), "u2", "a2"}));
        QCOMPARE(f.vm->streamRetryCount(), 1);
        QCOMPARE(f.saved.size(), savesBefore + 1);
    }

    void dropAfterTextKeepsThePartialAnswer()
    {
        Fixture f;
        f.chat->setStandingFault(Fault::CloseMidStream);
        QVERIFY(f.send("Half of it"));
        QVERIFY(f.waitReplyEnd());
        // One request only: once text has been shown, a drop ends the reply. A resend would start
        // over and replace what the user is already reading.
        QCOMPARE(f.chat->requests().size(), 1);
        const QString partial = f.vm->messages().at(1).content;
        QVERIFY(!partial.isEmpty());
        QVERIFY(f.answerTo(0).startsWith(partial));
        // The cut must be real: a complete answer would pass the prefix check above, and the
        // cut-off mark could then not be judged.
        QVERIFY(partial.size() < f.answerTo(0).size());
        QVERIFY(!f.vm->messages().at(1).isStreaming);
        QCOMPARE(f.completed, 0);
        QCOMPARE(contents(f.saved.last().messages), (QStringList{"Half of it", partial}));

        // Marked as cut off, in the store too (read back after the store is opened again),
        // and the mark is no part of the text sent back as context.
        QVERIFY(f.vm->messages().at(1).isCutOff);
        QVERIFY(!f.vm->messages().at(0).isCutOff);
        const QUuid chatID = *f.vm->activeChatID();
        PersistenceController::resetSharedForTesting();
        const auto stored = ChatDataService::shared().loadSession(chatID);
        QVERIFY(stored);
        QCOMPARE(contents(stored->messages), (QStringList{"Half of it", partial}));
        QVERIFY(stored->messages.at(1).isCutOff);
        // The standing fault would cut the next answer as well, and the check that the new turn at
        // index 3 is unmarked could not hold.
        f.chat->setStandingFault(Fault::None);
        QVERIFY(f.send("Go on"));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(wireTexts(f.chat->requests().last().payload),
                 (QStringList{"Half of it", partial, "Go on"}));
        QVERIFY(!f.vm->messages().at(3).isCutOff);
    }

    // A backend that takes the request and then says nothing: the reply ends after the
    // silence limit as a dropped one does, re-sent while empty, then with the fixed text;
    // with text already shown, it keeps the text and is marked cut off.
    void silentBackendEndsTheReply()
    {
        // The limit counts for each attempt, so the first half of the test takes about three times
        // 300 ms.
        Fixture f(ChatViewModel::defaultConnectionWait, appConfig(),
                  std::chrono::milliseconds(300));
        QVERIFY(f.waitConnected());
        f.chat->setStandingFault(Fault::NoReply);
        QVERIFY(f.send("Anyone there?"));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.chat->requests().size(), 1 + ChatViewModel::maxResends);
        QCOMPARE(f.vm->messages().at(1).content, QString("Connection lost. Please try again."));
        QVERIFY(!f.vm->messages().at(1).isCutOff);

        f.chat->setStandingFault(Fault::None);
        // Queued for one request, which the server takes and leaves unanswered. The test then
        // plays the backend and pushes a single chunk by hand.
        f.chat->queueRequestFault(Fault::NoReply);
        const qsizetype before = f.chat->requests().size();
        QVERIFY(f.send("Say something"));
        // The connection id is known only once the request has arrived, and a chunk sent before it
        // would belong to no reply.
        QTRY_COMPARE(f.chat->requests().size(), before + 1);
        QVERIFY(f.chat->sendText(f.chat->requests().last().connectionId,
                                 "{\"type\":\"chunk\",\"content\":\"Half a\"}"));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.chat->requests().size(), before + 1); // text had come: no re-send
        QCOMPARE(f.vm->messages().at(3).content, QString("Half a"));
        QVERIFY(f.vm->messages().at(3).isCutOff);
        QVERIFY(!f.vm->isStreaming());
    }

    // The rows differ in where the error detail comes from: the error event's own text, a frame
    // with just a message field, or no detail at all. Detail that contains 413 leads to the text
    // about size, anything else to the general one.
    void failuresEndTheReply_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("errorText"); // for ErrorEvent
        QTest::addColumn<QString>("frame");     // pushed after NoReply
        QTest::addColumn<QString>("expected");
        const QString failed = ChatViewModel::generationFailedText;
        const QString tooLarge = ChatViewModel::requestTooLargeText;
        QTest::newRow("error") << Fault::ErrorEvent << "model overloaded"
                               << "" << failed;
        // 4130 still counts, because the digits 413 are looked for anywhere in the detail and not
        // as a number of their own.
        QTest::newRow("error naming 413") << Fault::ErrorEvent << "upstream said HTTP4130"
                                          << "" << tooLarge;
        QTest::newRow("request_too_large") << Fault::RequestTooLarge << ""
                                           << "" << tooLarge;
        QTest::newRow("unreadable frame") << Fault::UnreadableFrame << ""
                                          << "" << failed;
        QTest::newRow("message only")
            << Fault::NoReply << ""
            << "{\"type\":\"error\",\"message\":\"payload 413\"}" << tooLarge;
        QTest::newRow("no detail") << Fault::NoReply << ""
                                   << "{\"type\":\"error\"}" << failed;
        // Two frames, split at the line break when they are sent. The text "partial" has already
        // been shown when the error comes, and the error text replaces it; after a dropped
        // connection such text is kept.
        QTest::newRow("after text")
            << Fault::NoReply << ""
            << "{\"type\":\"chunk\",\"content\":\"partial\"}\n{\"type\":\"error\",\"error\":\"x\"}"
            << failed;
    }
    void failuresEndTheReply()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, errorText);
        QFETCH(QString, frame);
        QFETCH(QString, expected);
        Fixture f;
        f.chat->setErrorText(errorText);
        f.chat->queueRequestFault(fault);
        QVERIFY(f.send("Please fail"));
        if (!frame.isEmpty()) {
            QTRY_COMPARE(f.chat->requests().size(), 1);
            // Each line goes out as a frame of its own, in order, on the connection that carried
            // the request.
            for (const QString &line : frame.split('\n'))
                QVERIFY(f.chat->sendText(f.chat->requests().first().connectionId, line));
        }
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.vm->messages().at(1).content, expected);
        QVERIFY(!f.vm->messages().at(1).isStreaming);
        // An error event is an answer from the backend, so it is not retried as a dropped
        // connection is. It also counts neither as a completed reply nor towards the review
        // prompts.
        QCOMPARE(f.chat->requests().size(), 1);
        QCOMPARE(f.completed, 0);
        QCOMPARE(UserDefaults::settingsSuite().integer("successfulQueryReviewCount"), 0);
        QCOMPARE(MilestoneReviewManager::recordedActionCount(), 0);
        QCOMPARE(f.saved.last().messages.at(1).content, expected);
    }

    // Each frame has its own trace to look for: a chunk would add to the last text, a status would
    // turn on the search flag, and a complete event would replace the text and save again. The
    // flag, the texts and the number of saves are therefore all compared.
    void eventsOutsideAReplyChangeNothing()
    {
        Fixture f;
        QVERIFY(f.send("One"));
        QVERIFY(f.waitReplyEnd());
        const QStringList before = contents(f.vm->messages());
        const int saves = int(f.saved.size());
        const int connection = f.chat->requests().first().connectionId;
        QSignalSpy searching(f.vm.get(), &ChatViewModel::isSearchingChanged);
        QVERIFY(f.chat->sendText(connection, "{\"type\":\"chunk\",\"content\":\"stray\"}"));
        QVERIFY(f.chat->sendText(connection, "{\"type\":\"status\",\"status\":\"searching\"}"));
        QVERIFY(f.chat->sendText(connection, "{\"type\":\"complete\",\"content\":\"late\"}"));
        // A drop while idle does nothing either. It comes after the frames on the same
        // socket: once it is seen, they have been read.
        f.chat->closeConnection(connection);
        QTRY_VERIFY(!f.vm->webSocketService()->isConnected());
        // Work that the session queued while handling the close still has to run before the counts
        // mean anything.
        TestSupport::processPendingEvents();
        QCOMPARE(searching.count(), 0);
        QCOMPARE(contents(f.vm->messages()), before);
        QCOMPARE(f.saved.size(), saves);
        QVERIFY(!f.vm->isStreaming());
    }

    // A complete event with empty content must not wipe what was streamed, and a chunk without
    // content adds nothing: "Hello ", nothing, then "world" ends as "Hello world". The reply still
    // counts as completed.
    void completeWithoutContentKeepsTheStreamedText()
    {
        Fixture f;
        f.chat->queueRequestFault(Fault::NoReply);
        QVERIFY(f.send("Stream it"));
        QTRY_COMPARE(f.chat->requests().size(), 1);
        const int connection = f.chat->requests().first().connectionId;
        f.chat->sendText(connection, "{\"type\":\"chunk\",\"content\":\"Hello \"}");
        f.chat->sendText(connection, "{\"type\":\"chunk\"}");
        f.chat->sendText(connection, "{\"type\":\"chunk\",\"content\":\"world\"}");
        f.chat->sendText(connection, "{\"type\":\"complete\",\"content\":\"\"}");
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.vm->messages().at(1).content, QString("Hello world"));
        QVERIFY(f.vm->messages().at(1).citations.isEmpty());
        QCOMPARE(f.completed, 1);
    }

    void stopThenSendAgainKeepsTheAnswersApart()
    {
        Fixture f;
        f.overlapTheFirstTwoAnswers();
        QVERIFY(f.waitConnected());
        QVERIFY(f.send("First question"));
        QTRY_VERIFY(!f.vm->messages().at(1).content.isEmpty());
        const int firstConnection = f.chat->requests().first().connectionId;

        f.vm->stopStreaming();
        QVERIFY(!f.vm->isStreaming());
        QVERIFY(!f.vm->streamingMessageID());
        QVERIFY(!f.vm->messages().at(1).isStreaming);
        // stopStreaming() takes effect within the call, so this text is final. The checks below
        // use it to show that nothing is added later, although the server keeps sending.
        const QString stopped = f.vm->messages().at(1).content;
        QVERIFY(f.answerTo(0).startsWith(stopped));
        QCOMPARE(f.saved.last().messages.at(1).content, stopped);
        QVERIFY(f.vm->lastStreamPayload()); // kept by a stop
        QCOMPARE(f.completed, 0);

        // At once, while the stand-in still streams the first answer.
        QVERIFY(f.send("Second question"));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.chat->requests().size(), 2);
        QCOMPARE(contents(f.vm->messages()),
                 (QStringList{"First question", stopped, "Second question", f.answerTo(1)}));
        // The final text alone could look right even if pieces of the first answer had appeared in
        // this turn for a while, so every text it showed is checked.
        QVERIFY(f.grewInto(f.vm->messages().last().id, f.answerTo(1)));
        // The two answers are kept apart by their connections: the stopped reply's socket is given
        // up, and the next request goes out on another one. The old socket is closed with 1000,
        // the normal WebSocket close code, which arrives a little later and is therefore polled
        // for.
        QVERIFY(f.chat->requests().at(1).connectionId != firstConnection);
        QTRY_COMPARE(f.chat->connection(firstConnection)->closeCode, std::optional<int>(1000));
        QCOMPARE(f.completed, 1);
    }

    // Other ways a reply is left before its end: its later events must not reach the next one.
    void interruptedReplyStaysOutOfTheNext_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("new chat") << "new chat";
        QTest::newRow("another chat opened") << "open";
        QTest::newRow("regenerated while streaming") << "regenerate";
    }
    // Regenerating sends the second request by itself, while the other two ways need a new
    // question, so each row ends with two requests and the last turn answers request 1. The old
    // answer must be partly shown before the interruption, or there would be nothing in flight to
    // mix in.
    void interruptedReplyStaysOutOfTheNext()
    {
        QFETCH(QString, how);
        Fixture f;
        f.overlapTheFirstTwoAnswers();
        QVERIFY(f.send("First question"));
        QTRY_VERIFY(!f.vm->messages().at(1).content.isEmpty());
        const int firstConnection = f.chat->requests().first().connectionId;
        if (how == "new chat") {
            f.vm->startNewChat();
        } else if (how == "open") {
            f.openStored({user("Old"), assistant("Old answer")});
        } else {
            QVERIFY(f.vm->regenerateAssistantResponse(f.vm->messages().at(1).id));
            QCOMPARE(f.vm->messages().size(), 2); // the reply in flight was replaced
        }
        if (how != "regenerate")
            QVERIFY(f.send("Second question"));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.chat->requests().size(), 2);
        QCOMPARE(f.vm->messages().last().content, f.answerTo(1));
        QVERIFY(f.grewInto(f.vm->messages().last().id, f.answerTo(1)));
        for (const ChatMessage &m : f.vm->messages())
            QVERIFY(!m.isStreaming);
        QTRY_COMPARE(f.chat->connection(firstConnection)->closeCode, std::optional<int>(1000));
    }

    // A refused handshake uses up one retry but carries no request. That is why the retry count is
    // 1 while the server has seen a single request, and the answer belongs to request 0.
    void refusedConnectionThenServerComesUp()
    {
        Fixture f;
        QVERIFY(f.dropIdleConnection());
        f.chat->queueConnectionFault(Fault::RefuseHandshake);
        QVERIFY(f.send("Knock knock"));
        QVERIFY(f.vm->isWaitingForConnection());
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.chat->refusedHandshakes(), 1);
        QCOMPARE(f.chat->requests().size(), 1);
        QCOMPARE(f.vm->streamRetryCount(), 1);
        QCOMPARE(f.vm->messages().at(1).content, f.answerTo(0));
        QVERIFY(!f.vm->isWaitingForConnection());
        // A second send of the first question would reach the server before the next one.
        QVERIFY(f.send("Next"));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.chat->requests().size(), 2);
        QCOMPARE(f.vm->messages().size(), 4);
    }

    void handshakeThatNeverFinishesGivesUpAfterTheWait()
    {
        // Each of the three attempts waits 300 ms for its handshake, so the reply gives up after
        // about 900 ms. The idle connection is dropped first, or the send would use it and need no
        // handshake.
        Fixture f(300ms);
        LanguageHandler::shared().setLanguage("de");
        QVERIFY(f.dropIdleConnection());
        f.chat->setStandingFault(Fault::StallHandshake);
        QVERIFY(f.send("Anyone there?"));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.chat->stalledHandshakes(), 3);
        QCOMPARE(f.chat->requests().size(), 0);
        QVERIFY(!f.vm->isWaitingForConnection());
        // Looked up in the interface language when it goes into the turn.
        QCOMPARE(f.vm->messages().at(1).content,
                 QString("Verbindung unterbrochen. Bitte versuche es erneut."));
        LanguageHandler::resetForTesting();
    }

    // A chat is dated on the session's clock: when it is started, when its first send stores
    // it, and when a stored chat comes without a date.
    void chatsAreDatedOnTheSessionClock()
    {
        // This clock stands still unless it is moved, so the dates can be compared for equality
        // and not within a tolerance.
        ManualClock clock;
        clock.setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 30), QTimeZone::utc()));
        Fixture f(ChatViewModel::defaultConnectionWait, appConfig(),
                  ChatViewModel::defaultReplySilenceLimit, &clock);
        QCOMPARE(f.vm->activeChatCreatedAt(), clock.now());

        // The session was created at 09:30 and the first send comes at 10:30. The chat gets 10:30:
        // until it is stored, its date is provisional, and the first send sets it.
        clock.setNow(clock.now().addSecs(3600));
        QVERIFY(f.send("Dated"));
        QVERIFY(f.waitReplyEnd());
        const QDateTime sent = clock.now();
        QCOMPARE(f.vm->activeChatCreatedAt(), sent);
        QCOMPARE(reloadFromDisk(*f.vm->activeChatID())->createdAt, sent);

        clock.setNow(sent.addDays(2));
        f.vm->startNewChat(std::nullopt);
        QCOMPARE(f.vm->activeChatCreatedAt(), clock.now());

        clock.setNow(sent.addDays(3));
        // Its creation date is left unset, so loading it must fill one in: three days after the
        // send by the session's clock. The chat opened after it has a date of its own, taken from
        // the system clock, and keeps that.
        RecentChat undated;
        undated.messages = {user("q"), assistant("a")};
        f.vm->loadChat(undated);
        QCOMPARE(f.vm->activeChatCreatedAt(), clock.now());
        const RecentChat dated = f.openStored({user("q")});
        QCOMPARE(f.vm->activeChatCreatedAt(), dated.createdAt);
    }

    // On the manual clock the first wait runs from 0 to 2000 ms. It is stopped at 1200, when the
    // second wait starts and gets its deadline at 3200. The next step leads to 2300, where a
    // leftover of the first would fire, and the last one to exactly 3200, where the second must.
    void staleWaitDoesNotEndANewerOne()
    {
        // Waits of 2 s: the first ends 1.2 s before the second.
        ManualClock clock;
        Fixture f(2000ms, appConfig(), ChatViewModel::defaultReplySilenceLimit, &clock);
        QVERIFY(f.dropIdleConnection());
        f.chat->setStandingFault(Fault::StallHandshake);
        QVERIFY(f.send("One"));
        // The handshake runs over a real socket in real time, whatever the manual clock shows. It
        // must have reached the server before the clock moves, or the attempt would not be the one
        // being stalled.
        QTRY_COMPARE(f.chat->stalledHandshakes(), 1);
        clock.advance(1200ms);
        f.vm->stopStreaming();
        QVERIFY(!f.vm->isWaitingForConnection());

        QVERIFY(f.send("Two"));
        const std::optional<QUuid> placeholder = f.vm->streamingMessageID();
        QTRY_COMPARE(f.chat->stalledHandshakes(), 2);
        clock.advance(1100ms); // past the first wait's deadline, before the second's
        // A resend brings a new placeholder id, so an unchanged id together with a retry count of
        // 0 shows that the old deadline did nothing to the new reply.
        QCOMPARE(f.vm->streamingMessageID(), placeholder);
        QCOMPARE(f.vm->streamRetryCount(), 0);
        QVERIFY(f.vm->isWaitingForConnection());

        // Its own deadline resends; the stand-in answers that one.
        f.chat->setStandingFault(Fault::None);
        // The deadline starts a new handshake at once, so the stall had to be lifted before this
        // step. The first turn was stopped before any text came, which is why its answer is still
        // empty at the end.
        clock.advance(900ms);
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.vm->streamRetryCount(), 1);
        QCOMPARE(f.chat->requests().size(), 1);
        QCOMPARE(f.chat->requests().first().lastUserText, QString("Two"));
        QCOMPARE(contents(f.vm->messages()), (QStringList{"One", "", "Two", f.answerTo(0)}));
    }

    // Whole turns are dropped from the oldest on until the request fits. In compact JSON the early
    // question takes about 46 bytes with its comma and the answer after it about 64, so 1 byte
    // over costs the first turn, while 100 over needs both, which free 110.
    void requestSizeCap_data()
    {
        QTest::addColumn<int>("extra"); // bytes over the cap
        QTest::addColumn<QString>("styles");
        QTest::addColumn<QStringList>("sentRoles");
        QTest::newRow("exactly at the cap") << 0 << "" << QStringList{"user", "assistant", "user"};
        QTest::newRow("one byte over") << 1 << "" << QStringList{"assistant", "user"};
        QTest::newRow("over, with a style")
            << 1 << "Concise" << QStringList{"assistant", "user", "user"};
        QTest::newRow("far over") << 100 << "" << QStringList{"user"};
    }
    void requestSizeCap()
    {
        QFETCH(int, extra);
        QFETCH(QString, styles);
        QFETCH(QStringList, sentRoles);
        Fixture f;
        f.chat->setChunkInterval(0); // the answer quotes the whole prompt
        f.openStored({user("An early question"), assistant(QString(30, 'a'))});
        f.vm->setSelectedResponseStyles(styles);
        // The size of this chat's request with an empty last turn, then a last turn that
        // brings it to the cap plus `extra` (ASCII: one byte per character).
        QList<ChatMessage> history = f.vm->messages();
        // An empty turn is added to a copy of the history, not to the chat. The measured size then
        // covers everything but the last turn's text, names and punctuation included, so a text of
        // limit minus base bytes lands exactly on the limit, and one byte more goes over it.
        history << user(QString());
        const qsizetype base = f.vm->buildRequest(history).toJson().size();
        const qsizetype length = ChatRequestBuilder::requestSizeLimit - base + extra;
        QVERIFY(f.send(QString(length, 'q')));
        QVERIFY(f.waitReplyEnd());
        const auto &request = f.chat->requests().first();
        QCOMPARE(wireRoles(request.payload), sentRoles);
        // The exact match in this row shows that the length was worked out correctly. If it were a
        // byte off, the row with one byte over would no longer test the boundary.
        if (extra == 0)
            QCOMPARE(request.payloadJson.size(), ChatRequestBuilder::requestSizeLimit);
        else
            QVERIFY(request.payloadJson.size() <= ChatRequestBuilder::requestSizeLimit);
        if (!styles.isEmpty())
            QCOMPARE(wireTexts(request.payload).last(),
                     "Respond using the following style preference: " + styles + ".");
        // The long question is the last message, or the last but one when a style message follows
        // it. With three roles and a style that is index 1; without a style, three roles give
        // index 2.
        QCOMPARE(wireTexts(request.payload).at(sentRoles.size() - (styles.isEmpty() ? 1 : 2)),
                 QString(length, 'q'));
    }

    // When one turn alone is too large there is nothing older to drop, so its typed text is
    // shortened. The rows cover a following style message, characters made of several code points,
    // which must not be split, and a typed text shorter than the amount to be saved.
    void singleLongTurnIsTruncated_data()
    {
        QTest::addColumn<QString>("unit");   // one user-perceived character
        QTest::addColumn<int>("characters"); // of the typed text
        QTest::addColumn<int>("pastedLength");
        QTest::addColumn<QString>("styles");
        QTest::newRow("plain") << "x" << 30000 << 0 << "";
        QTest::newRow("with a style") << "x" << 30000 << 0 << "Formal";
        QTest::newRow("emoji with skin tone") << "\U0001F44D\U0001F3FD" << 5000 << 0 << "";
        QTest::newRow("shorter than the excess") << "y" << 150 << 30000 << "";
    }
    void singleLongTurnIsTruncated()
    {
        QFETCH(QString, unit);
        QFETCH(int, characters);
        QFETCH(int, pastedLength);
        QFETCH(QString, styles);
        Fixture f;
        f.chat->setChunkInterval(0); // the answer quotes the whole prompt
        f.vm->setSelectedResponseStyles(styles);
        const QString typed = unit.repeated(characters);
        ChatMessage whole = user(typed);
        if (pastedLength > 0)
            whole.pastedTexts << PastedTextAttachment::fromContent(QString(pastedLength, 'p'));
        // The size before the cut, measured as the session measures it.
        WSRequestPayload uncut =
            WSRequestPayload::make(ChatViewModel::buildWSMessages({whole}), "dudava-sonnet-4-6",
                                   false, AnalyticsManager::shared().stableDistinctID());
        // The device name and the style message are part of what is sent, so they must be in the
        // measured size as well. Leaving one out would make the excess too small and the expected
        // text too long.
        uncut.device_name = ComputerName::current();
        if (!styles.isEmpty())
            uncut.messages << WSRequestMessage::userText(
                "Respond using the following style preference: " + styles + ".");
        const qsizetype size = uncut.toJson().size();
        QVERIFY(size > ChatRequestBuilder::requestSizeLimit);
        // The excess in bytes is taken from the number of characters, less 200 more, and at least
        // 100 characters stay. For 30000 characters and an excess of 2500 that keeps 27300. For
        // 150 typed characters beside a long pasted text the result is below zero, so 100 are
        // kept.
        const qsizetype keep = std::max<qsizetype>(
            characters - (size - ChatRequestBuilder::requestSizeLimit) - 200, 100);

        f.vm->setComposerText(typed);
        if (pastedLength > 0)
            f.vm->setPastedTextAttachments(whole.pastedTexts);
        QVERIFY(f.vm->sendMessage());
        QVERIFY(f.waitReplyEnd());
        const QJsonObject payload = f.chat->requests().first().payload;
        // The note comes directly after the cut text and before the pasted text, which is sent
        // whole. Repeating the unit shows that the cut falls between user-perceived characters:
        // half an emoji would not match.
        QString expected = unit.repeated(int(keep)) + ChatRequestBuilder::truncationNote;
        if (pastedLength > 0)
            expected += "\n\n" + QString(pastedLength, 'p');
        QCOMPARE(wireTexts(payload).first(), expected);
        QCOMPARE(wireTexts(payload).size(), styles.isEmpty() ? 1 : 2);
        // Only the request is cut; the turn keeps its whole text.
        QCOMPARE(f.vm->messages().first().content, typed);
    }

    // The limit counts turns including the new one, so 2 sends a2 and u3, and 0 means no limit.
    // The context switch matters only while the toggle is shown: it then decides between the new
    // turn alone and the limited history. In the rows without the toggle it is off and history is
    // still sent.
    void contextSelection_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("showToggle");
        QTest::addColumn<bool>("contextEnabled");
        QTest::addColumn<QStringList>("sent");
        const QStringList all{"u1", "a1", "u2", "a2", "u3"};
        QTest::newRow("toggle shown, context off")
            << qint64(2) << true << false << QStringList{"u3"};
        QTest::newRow("toggle shown, context on")
            << qint64(2) << true << true << QStringList{"a2", "u3"};
        QTest::newRow("limit 2") << qint64(2) << false << false << QStringList{"a2", "u3"};
        QTest::newRow("limit 0") << qint64(0) << false << false << all;
        QTest::newRow("limit equal to the turns") << qint64(5) << false << false << all;
        QTest::newRow("limit 1") << qint64(1) << false << false << QStringList{"u3"};
    }
    void contextSelection()
    {
        QFETCH(qint64, limit);
        QFETCH(bool, showToggle);
        QFETCH(bool, contextEnabled);
        QFETCH(QStringList, sent);
        Fixture f(ChatViewModel::defaultConnectionWait, appConfig(limit, showToggle));
        f.openStored({user("u1"), assistant("a1"), user("u2"), assistant("a2")});
        f.vm->setContextEnabled(contextEnabled);
        QVERIFY(f.send("u3"));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(wireTexts(f.chat->requests().first().payload), sent);
    }

    void editReplacesTheTurnAndItsAnswer_data()
    {
        QTest::addColumn<int>("turns");
        QTest::newRow("four turns") << 4;
        QTest::newRow("six turns") << 6;
    }
    // With six turns, a later question and answer follow the edited pair. They stay in the chat
    // but are not sent, so the request is the same for both rows.
    void editReplacesTheTurnAndItsAnswer()
    {
        QFETCH(int, turns);
        Fixture f;
        QList<ChatMessage> chat{user("u1"), assistant("a1"), user("u2"), assistant("a2")};
        if (turns == 6)
            chat << user("u3") << assistant("a3");
        ChatAttachment file;
        file.publicURL = "https://files.example/u2.png";
        file.fileName = "u2.png";
        chat[2].attachments << file;
        chat[2].pastedTexts << PastedTextAttachment::fromContent("pasted into u2");
        f.openStored(chat);
        const QUuid edited = chat.at(2).id;

        const quint64 version = f.vm->inputTextVersion();
        f.vm->beginEditingUserMessage(edited);
        QCOMPARE(f.vm->editingUserMessageID(), std::optional<QUuid>(edited));
        QCOMPARE(f.vm->inputText(), QString("u2"));
        QCOMPARE(f.vm->inputTextVersion(), version + 1);
        QCOMPARE(f.vm->pastedTextAttachments(), chat.at(2).pastedTexts);
        QVERIFY(f.vm->attachments().isEmpty()); // files are not put back

        QVERIFY(f.send("u2 edited"));
        QVERIFY(!f.vm->editingUserMessageID());
        QCOMPARE(f.vm->messages().at(2).id, edited);
        QVERIFY(f.vm->messages().at(2).attachments.isEmpty());
        // The old answer is already gone and the empty placeholder is not stored, so this save is
        // one turn shorter: 3 of 4, or 5 of 6.
        QCOMPARE(f.saved.last().messages.size(), turns - 1); // stored before the reply
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(wireTexts(f.chat->requests().first().payload),
                 (QStringList{"u1", "a1", "u2 edited\n\npasted into u2"}));
        QStringList expected{"u1", "a1", "u2 edited", f.answerTo(0)};
        if (turns == 6)
            expected << "u3"
                     << "a3";
        QCOMPARE(contents(f.vm->messages()), expected);
        QCOMPARE(f.vm->chatTitle(), QString("Stored"));
    }

    // A turn can be regenerated only if it is an assistant turn with a user turn directly before
    // it. A refusal returns false and leaves the chat as it was. In this chat that leaves index 2
    // alone, and the turn after it stays in place.
    void regenerateRefusesTurnsWithoutAQuestion()
    {
        Fixture f;
        f.openStored({assistant("greeting"), user("u1"), assistant("a1"), assistant("a1b")});
        const QList<ChatMessage> before = f.vm->messages();
        QVERIFY(!f.vm->regenerateAssistantResponse(before.at(0).id)); // first turn
        QVERIFY(!f.vm->regenerateAssistantResponse(before.at(1).id)); // a user turn
        QVERIFY(!f.vm->regenerateAssistantResponse(before.at(3).id)); // after an assistant turn
        QVERIFY(!f.vm->regenerateAssistantResponse(QUuid::createUuid()));
        QVERIFY(!f.vm->isStreaming());
        QCOMPARE(contents(f.vm->messages()), contents(before));
        // The id is passed as text here, so the form that takes a string is covered too.
        QVERIFY(f.vm->regenerateAssistantResponse(before.at(2).id.toString()));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(contents(f.vm->messages()), (QStringList{"greeting", "u1", f.answerTo(0), "a1b"}));
    }

    void nothingToSendSendsNothing()
    {
        Fixture f;
        // Blank text is no message. The refused send does not clear the composer, start a chat or
        // count as a query.
        f.vm->setComposerText(" \n\t ");
        const quint64 version = f.vm->inputTextVersion();
        QVERIFY(!f.vm->sendMessage());
        QCOMPARE(f.vm->inputTextVersion(), version);
        QVERIFY(f.vm->messages().isEmpty());
        QVERIFY(!f.vm->activeChatID());
        QCOMPARE(DudavaUsageManager::shared().currentSessionCount(), 0);

        // Only a card: an empty user turn, and the title stays empty.
        f.vm->setPastedTextAttachments({PastedTextAttachment::fromContent("card text")});
        QVERIFY(f.vm->sendMessage());
        QVERIFY(f.vm->pastedTextAttachments().isEmpty());
        // The pasted text is kept beside the turn and joined to it only in the request, so the
        // turn's own text is empty while the backend receives "card text".
        QCOMPARE(f.vm->messages().first().content, QString());
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(wireTexts(f.chat->requests().first().payload), (QStringList{"card text"}));
        QCOMPARE(f.saved.last().title, QString()); // the first user turn's empty text
    }

    // Incognito keeps a chat out of the store but not out of the backend or the counters: both
    // replies complete, and both queries are reported. Renaming and assigning are tried as well,
    // since on a normal chat they save.
    void incognitoNeverReachesTheStore()
    {
        Fixture f;
        AnalyticsManager::shared().setCollectionEnabled(true);
        f.vm->setIsIncognito(true);
        f.vm->setWebSearchEnabled(true);
        QVERIFY(f.send("A secret \U0001F92B"));
        QVERIFY(f.waitReplyEnd());
        QVERIFY(f.send("Another"));
        QVERIFY(f.waitReplyEnd());
        f.vm->renameCurrentChat("Named");
        f.vm->assignCurrentChat(QUuid::createUuid());
        QCOMPARE(f.vm->messages().size(), 4);
        QVERIFY(!f.vm->activeChatID());
        QVERIFY(f.saved.isEmpty());
        QCOMPARE(storedChatCount(), 0);
        QCOMPARE(f.completed, 2);

        AnalyticsManager::shared().client().flush();
        // The intake may hold events of other kinds, so they are filtered by name. This is a
        // function and not a list because the events arrive after the flush, and the poll has to
        // look again each time.
        const auto queries = [&] {
            QList<QJsonObject> out;
            for (const QJsonObject &event : f.intake->events())
                if (event.value("event").toString() == "query_sent")
                    out << event;
            return out;
        };
        QTRY_COMPARE(queries().size(), 2);
        const QJsonObject properties = queries().first().value("properties").toObject();
        QCOMPARE(properties.value("model").toString(), QString("dudava-sonnet-4-6"));
        // Counted in user-perceived characters: nine up to the last space and one for the emoji.
        // In UTF-16 units it would be 11.
        QCOMPARE(properties.value("prompt_length").toInt(), 10);
        QCOMPARE(properties.value("attachment_count").toInt(), 0);
        QCOMPARE(properties.value("web_search_enabled").toBool(), true);
        QCOMPARE(properties.value("is_incognito").toBool(), true);
        QCOMPARE(properties.value("is_edit").toBool(), false);
        AnalyticsManager::shared().setCollectionEnabled(false);
    }

    void savedTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<ChatMessage>>("turns");
        QTest::addColumn<QString>("expected");
        // Each character is three code points in five UTF-16 units, so the string is 305 units
        // long. The expected title is 305 / 61 * 60 = 300 units, which is 60 whole characters; a
        // cut at 60 units would keep 12.
        const QString long61 = QString("\U0001F469\u200D\U0001F4BB").repeated(61);
        QTest::newRow("own title kept untrimmed")
            << " Mine " << QList<ChatMessage>{user("text")} << " Mine ";
        QTest::newRow("spaces only: first user text")
            << "   " << QList<ChatMessage>{assistant("hi"), user("What now?")} << "What now?";
        QTest::newRow("61 characters cut to 60")
            << "" << QList<ChatMessage>{user(long61)} << long61.left(long61.size() / 61 * 60);
        // An existing but empty user turn gives an empty title. The fallback name in the next row
        // is used only when there is no user turn at all.
        QTest::newRow("empty first user turn")
            << "" << QList<ChatMessage>{user(""), user("b")} << "";
        QTest::newRow("no user turn")
            << "" << QList<ChatMessage>{assistant("hello")} << "Untitled Chat";
    }
    void savedTitle()
    {
        QFETCH(QString, title);
        QFETCH(QList<ChatMessage>, turns);
        QFETCH(QString, expected);
        Fixture f;
        const RecentChat chat = f.openStored(turns, title);
        // The chat is in no project, but the call still saves it. The second call saves again with
        // the title from the first, which must not change it further or add a second row.
        f.vm->removeCurrentChatFromProject(); // saves the open chat
        f.vm->removeCurrentChatFromProject();
        QCOMPARE(f.saved.size(), 2);
        QCOMPARE(f.saved.last().title, expected);
        QCOMPARE(f.vm->chatTitle(), title.trimmed().isEmpty() ? expected : title);
        const auto rows = PersistenceController::shared().viewContext().fetch<CDChatSession>();
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->first().title(), expected);
        QCOMPARE(rows->first().createdAt(), chat.createdAt);
    }

    // A new or opened chat starts with a clean composer but keeps the user's working setup. The
    // text, response style, incognito mode and project are reset, while web search, context, the
    // model and the open connection stay. Each change steps the text version once.
    void newAndOpenedChatsKeepSwitchesAndConnection()
    {
        Fixture f;
        QVERIFY(f.waitConnected());
        f.vm->setWebSearchEnabled(true);
        f.vm->setContextEnabled(true);
        f.vm->selectModel("dudava-haiku-4-5");
        f.vm->setIsIncognito(true);
        f.vm->setSelectedResponseStyles("Brief");
        f.vm->setComposerText("draft");
        const QUuid project = QUuid::createUuid();
        quint64 version = f.vm->inputTextVersion();

        f.vm->startNewChat(project);
        QCOMPARE(f.vm->inputTextVersion(), ++version);
        QCOMPARE(f.vm->inputText(), QString());
        QCOMPARE(f.vm->currentProjectID(), std::optional<QUuid>(project));
        QVERIFY(!f.vm->isIncognito());
        QCOMPARE(f.vm->selectedResponseStyles(), QString());
        QVERIFY(f.vm->webSearchEnabled());
        QVERIFY(f.vm->contextEnabled());
        QCOMPARE(f.vm->selectedModelID(), QString("dudava-haiku-4-5"));
        QVERIFY(f.vm->webSocketService()->isConnected());

        const RecentChat opened = f.openStored({user("q"), assistant("a")}, "Opened");
        QCOMPARE(f.vm->inputTextVersion(), ++version);
        QCOMPARE(f.vm->currentChatID(), std::optional<QUuid>(opened.id));
        QVERIFY(!f.vm->currentProjectID());
        QCOMPARE(f.vm->chatTitle(), QString("Opened"));
        QCOMPARE(f.vm->messagesModel()->count(), 2);
        QVERIFY(f.vm->webSearchEnabled());
        QVERIFY(f.saved.isEmpty()); // neither stores anything
        QCOMPARE(f.chat->connections().size(), 1);
    }

    void titleAndProjectOperations()
    {
        Fixture f;
        // Not stored yet: rename, assign and delete change nothing in the store.
        f.vm->renameCurrentChat("Early");
        QCOMPARE(f.vm->chatTitle(), QString());
        const QUuid project = ProjectDataService::shared().createProject("Work");
        // Assigning before the first send stores nothing, but the session remembers the project,
        // and the chat is stored with it once it is sent.
        f.vm->assignCurrentChat(project);
        QVERIFY(!f.vm->deleteCurrentChat());
        QVERIFY(f.saved.isEmpty());
        QCOMPARE(storedChatCount(), 0);

        QVERIFY(f.send("First send"));
        QVERIFY(f.waitReplyEnd());
        const QUuid id = *f.vm->activeChatID();
        QCOMPARE(ChatDataService::shared().loadSession(id)->projectID,
                 std::optional<QUuid>(project));

        // A blank name is ignored and the old title stays. Other names are trimmed at both ends,
        // and the space inside is kept.
        f.vm->renameCurrentChat("   ");
        QCOMPARE(f.vm->chatTitle(), QString("First send"));
        f.vm->renameCurrentChat("\n  Renamed chat \t");
        QCOMPARE(f.vm->chatTitle(), QString("Renamed chat"));
        QCOMPARE(ChatDataService::shared().loadSession(id)->title, QString("Renamed chat"));

        // The composer's "Create Project" row: the screen holding the dialog is asked.
        QSignalSpy createRequested(f.vm.get(), &ChatViewModel::createProjectRequested);
        f.vm->requestCreateProject();
        QCOMPARE(createRequested.size(), 1);

        const QUuid other = ProjectDataService::shared().createProject("Other");
        f.vm->assignCurrentChat(other);
        QCOMPARE(f.vm->currentProjectID(), std::optional<QUuid>(other));
        QCOMPARE(ChatDataService::shared().loadSession(id)->projectID, std::optional<QUuid>(other));

        f.vm->removeCurrentChatFromProject();
        QVERIFY(!ChatDataService::shared().loadSession(id)->projectID);

        const quint64 version = f.vm->inputTextVersion();
        // Setting the same text twice still steps the version twice. The version counts
        // replacements made by code, so a listener can react even when the text itself did not
        // change.
        f.vm->setInputText("Suggestion");
        f.vm->setInputText("Suggestion");
        QCOMPARE(f.vm->inputTextVersion(), version + 2);
        QCOMPARE(f.vm->inputText(), QString("Suggestion"));

        QCOMPARE(f.vm->deleteCurrentChat(), std::optional<QUuid>(id));
        QVERIFY(!ChatDataService::shared().loadSession(id));
        QVERIFY(f.vm->messages().isEmpty());
        QVERIFY(!f.vm->activeChatID());
        QVERIFY(!f.vm->currentProjectID());
        QCOMPARE(f.vm->inputText(), QString());
    }

    // The selected model wins if it is listed and enabled. Otherwise the default is used, even
    // when it is disabled, and if the default names no listed model, a built-in one is used that
    // this list does not contain.
    void resolvedModel_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("selectedEnabled");
        QTest::addColumn<QString>("defaultID");
        QTest::addColumn<bool>("defaultEnabled");
        QTest::addColumn<QString>("expected");
        QTest::newRow("selected and enabled") << "m-b" << true << "m-a" << true << "m-b";
        QTest::newRow("selected but disabled") << "m-b" << false << "m-a" << true << "m-a";
        QTest::newRow("disabled default still wins") << "m-b" << false << "m-a" << false << "m-a";
        QTest::newRow("selection missing") << "m-gone" << true << "m-a" << true << "m-a";
        QTest::newRow("default names no model")
            << "m-gone" << true << "m-none" << true << "dudava-opus-4-7";
    }
    void resolvedModel()
    {
        QFETCH(QString, selected);
        QFETCH(bool, selectedEnabled);
        QFETCH(QString, defaultID);
        QFETCH(bool, defaultEnabled);
        QFETCH(QString, expected);
        Fixture f;
        // The shipped list and no selection: its default.
        QCOMPARE(f.vm->resolvedModelConfig().id, QString("dudava-sonnet-4-6"));
        QSignalSpy resolved(f.vm.get(), &ChatViewModel::resolvedModelConfigChanged);
        // The list is keyed by a and b, while models are chosen by the id inside. The sort order
        // puts m-b before m-a, so taking the first model instead of the default would show up in
        // the rows that expect m-a.
        const QJsonObject models{
            {"defaultModelID", defaultID},
            {"models", QJsonObject{{"a", QJsonObject{{"id", "m-a"},
                                                     {"displayName", "A"},
                                                     {"isEnabled", defaultEnabled},
                                                     {"sortOrder", 1}}},
                                   {"b", QJsonObject{{"id", "m-b"},
                                                     {"displayName", "B"},
                                                     {"isEnabled", selectedEnabled},
                                                     {"sortOrder", 0}}}}}};
        f.db->put("Web/ModelConfigurations", models);
        // The new list arrives over the tree's connection some time after the put, so the test
        // waits for it. Selecting earlier would resolve against the shipped list.
        QTRY_COMPARE(f.config->modelConfig().defaultModelID, defaultID);
        QVERIFY(!resolved.isEmpty());
        f.vm->selectModel(selected);
        QCOMPARE(UserDefaults::settingsSuite().string("selectedChatModelID"), selected);
        QCOMPARE(f.vm->resolvedModelConfig().id, expected);
        QCOMPARE(f.vm->selectedModelID(), selected); // never corrected
        QVERIFY(f.send("Which model?"));
        QVERIFY(f.waitReplyEnd());
        QCOMPARE(f.chat->requests().first().payload.value("model").toString(), expected);

        // A new session reads the stored choice.
        ChatViewModel::Options options;
        options.socketURL = QString();
        options.remoteConfiguration = f.config.get();
        ChatViewModel other(options);
        QCOMPARE(other.selectedModelID(), selected);
    }

    void dictationWritesTheComposer()
    {
        ScriptedSpeechRecognizer *recognizer = nullptr;
        // The factory is shared by the whole process and is used while the session is being
        // created, which also fills in the recognizer pointer. It is therefore set just before the
        // fixture and cleared right after it.
        SpeechRecognitionService::setBackendFactory(TestSupport::scriptedSpeech(recognizer));
        Fixture f;
        SpeechRecognitionService::setBackendFactory({});
        QVERIFY(recognizer);
        QVERIFY(!f.vm->isRecording());
        QSignalSpy recording(f.vm.get(), &ChatViewModel::isRecordingChanged);
        f.vm->setComposerText("typed first");
        const quint64 version = f.vm->inputTextVersion();

        f.vm->toggleVoiceInput();
        QTRY_VERIFY(f.vm->isRecording());
        QVERIFY(recording.size() >= 2); // the call, then the flag itself
        // A partial result carries everything heard so far and replaces the composer's text:
        // "typed first" becomes "Hello" and then "Hello there". Each one steps the version by one,
        // which gives the two steps checked below.
        recognizer->sendPartial(recognizer->lastToken(), "Hello");
        QTRY_COMPARE(f.vm->inputText(), QString("Hello"));
        recognizer->sendPartial(recognizer->lastToken(), "Hello there");
        QTRY_COMPARE(f.vm->inputTextVersion(), version + 2);
        QCOMPARE(f.vm->inputText(), QString("Hello there"));

        f.vm->toggleVoiceInput();
        QTRY_VERIFY(!f.vm->isRecording());
        QVERIFY(f.send(f.vm->inputText()));
        QCOMPARE(f.vm->messages().first().content, QString("Hello there"));
    }

    // Here the session is created by the QML engine and gets no options, so its addresses come
    // from the environment. The server must be listening and the environment set before the shared
    // configuration service is reset and the component is created.
    void createdFromQml()
    {
        StandinServer server;
        QVERIFY(server.listen());
        const TestSupport::StandinEnvironment environment(
            server, TestSupport::StandinEnvironment::ChatSocket |
                        TestSupport::StandinEnvironment::ConfigDatabase);
        RemoteConfigurationService::resetSharedForTesting();
        auto *chat = server.module<StandinChatBackend>();
        chat->setChunkInterval(0);

        QQmlEngine engine;
        engine.addImportPath("qrc:/qt/qml");
        QQmlComponent component(&engine);
        // The properties are bindings on the session, so reading them later shows whether its
        // change signals reach QML. An id bound to a string property and an unset upload error
        // also test how these types are converted.
        component.setData("import QtQuick\nimport Lanternfox\nChatViewModel {\n"
                          "  property int count: messages.count\n"
                          "  property string model: resolvedModelConfig.id\n"
                          "  property string editing: editingUserMessageID\n"
                          "  property var uploadError: composerAttachments.attachmentUploadError\n"
                          "}\n",
                          QUrl("qrc:/test/ChatSession.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *vm = qobject_cast<ChatViewModel *>(object.get());
        QVERIFY(vm);
        QCOMPARE(vm->socketURL(), server.webSocketBase().toString() + "/prod/");
        QCOMPARE(object->property("model").toString(), QString("dudava-sonnet-4-6"));
        QVERIFY(!object->property("uploadError").isValid());

        // Called by name through the meta-object, as QML does it. A method that is not exposed
        // would compile in C++ but fail here.
        QVERIFY(QMetaObject::invokeMethod(vm, "setInputText", Q_ARG(QString, "From QML")));
        bool sent = false;
        QVERIFY(QMetaObject::invokeMethod(vm, "sendMessage", Q_RETURN_ARG(bool, sent)));
        QVERIFY(sent);
        QTRY_COMPARE(object->property("count").toInt(), 2);
        QTRY_VERIFY(!vm->isStreaming());
        const QString userID = vm->messagesModel()->get(0).value("id").toString();
        QVERIFY(QMetaObject::invokeMethod(vm, "beginEditingUserMessage", Q_ARG(QString, userID)));
        QCOMPARE(object->property("editing").toString(), userID);
        QCOMPARE(vm->inputText(), QString("From QML"));
        // Written as a plain property, so the text has to be converted to the optional error
        // behind it and the binding has to follow. An empty variant clears the error again.
        vm->composerAttachments()->setProperty("attachmentUploadError", "Too big");
        QCOMPARE(object->property("uploadError").toString(), QString("Too big"));
        vm->composerAttachments()->setProperty("attachmentUploadError", QVariant());
        QVERIFY(!vm->composerAttachments()->attachmentUploadError());

        // The session uses the shared configuration service, so it is destroyed before the service
        // is reset. The engine and the environment are still alive at this point and go when the
        // function ends.
        object.reset();
        RemoteConfigurationService::resetSharedForTesting();
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it. Without that include the test would not link.
LANTERNFOX_TEST_MAIN(TestChatViewModel)
#include "tst_ChatViewModel.moc"
