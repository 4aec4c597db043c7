// The artifact engine against the in-process stand-in over real sockets, with a real store in
// the test's own data folder: runs, faults, time-outs, and the workspace operations.
#include "ArtifactsTestFixture.h"
#include "FreshStore.h"
#include "ManualClock.h"
#include "ScriptedSaveDialog.h"
#include "StandinChatBackend.h"
#include "StandinConfigDatabase.h"
#include "StandinServer.h"
#include "TestEnvironment.h"

#include "artifacts/ArtifactOutputFeed.h"
#include "artifacts/ArtifactsViewModel.h"
#include "backend/AnalyticsManager.h"
#include "backend/RemoteConfigurationService.h"
#include "backend/WebSocketService.h"
#include "core/Graphemes.h"
#include "core/ModelConfigurations.h"
#include "platform/ComputerName.h"
#include "platform/SaveDialogService.h"
#include "reviews/MilestoneReviewManager.h"
#include "reviews/ReviewRequester.h"
#include "shell/LanguageHandler.h"
#include "store/ArtifactHistoryDataService.h"
#include "store/PersistenceController.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

using Fault = StandinChatBackend::Fault;
using ArtifactsTest::eventFrame;
using ArtifactsTest::Fixture;

namespace {

// Takes the text of the first message only. Qt's JSON lookups give empty values where something is
// missing, so a payload without messages yields an empty string and the comparison fails instead
// of crashing.
QString promptOf(const QJsonObject &payload)
{
    return payload.value("messages").toArray().at(0).toObject().value("content").toString();
}

// The stored history as a fresh process would read it.
QList<PersistedArtifactHistoryItem> reloadHistory()
{
    // The reset has to come before the service is built, so that loadAll() works on a store opened
    // anew and not on the one the view model has been writing to.
    PersistenceController::resetSharedForTesting();
    return ArtifactHistoryDataService().loadAll();
}

} // namespace

using namespace std::chrono_literals;

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row and reads its columns with QFETCH. A failed QCOMPARE
// or QVERIFY returns from the function it stands in, so later lines may rely on what earlier ones
// checked.
class TestArtifactsViewModel : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and before each row of a table, so no run sees settings,
    // history or review counts left by the one before.
    void init()
    {
        TestSupport::failOnAnyWarning();
        TestSupport::resetStoreAndReviews();
        TestSupport::AppStateFixture::wipeSettings();
        // The shared dialog outlives a test: copyAndExport() installs a scripted one and does not
        // take it out again, so it is dropped here.
        SaveDialogService::setShared(nullptr);
    }

    // An answer that grows past what the panel can show is cut there, as a chat reply is: what
    // fits stays, marked as cut, the run ends with one alert and records nothing, and the
    // client closes the connection (the stand-in holds it open). One at the limit is whole.
    void outputsPastThePanelAreCut_data()
    {
        QTest::addColumn<QStringList>("frames");
        // Counted in UTF-16 units, as QString::size() does, not in visible characters. The row
        // with emoji depends on this.
        QTest::addColumn<qsizetype>("kept");
        QTest::addColumn<bool>("cutOff");
        const qsizetype limit = ArtifactsViewModel::maxOutputCharacters;
        const QString half(limit / 2, 'a');
        // The second chunk is two characters longer than the first, so together they come to the
        // limit plus two. The part of the last chunk that still fits is kept.
        QTest::newRow("chunks that grow past it")
            << QStringList{eventFrame("chunk", half), eventFrame("chunk", half + "bb")} << limit
            << true;
        QTest::newRow("a complete answer past it")
            << QStringList{eventFrame("complete", QString(limit + 1, 'a'))} << limit << true;
        // Exactly the limit is not an overflow: the empty complete event adds nothing, so this run
        // counts as a normal success and is recorded.
        QTest::newRow("the limit, then complete")
            << QStringList{eventFrame("chunk", half), eventFrame("chunk", half),
                           eventFrame("complete", "")}
            << limit << false;
        // After one character, the pair that crosses the limit is left out whole.
        QTest::newRow("a pair across the limit")
            << QStringList{eventFrame("chunk", "a"),
                           eventFrame("chunk", QStringLiteral("\U0001F600").repeated(limit / 2))}
            << limit - 1 << true;
    }
    void outputsPastThePanelAreCut()
    {
        QFETCH(QStringList, frames);
        QFETCH(qsizetype, kept);
        QFETCH(bool, cutOff);
        Fixture f;
        f.chat->queueRequestFault(Fault::NoReply);
        f.vm->selectTool("code-generator");
        f.vm->setInputText("a button");
        f.vm->generate();
        QTRY_COMPARE(f.chat->requests().size(), 1);
        // The frames need the connection the request came in on, and the checks on how it was
        // closed use the same id after the run is over.
        const int connection = f.chat->requests().last().connectionId;
        for (const QString &frame : std::as_const(frames))
            QVERIFY(f.chat->sendText(connection, frame));
        QVERIFY(f.waitIdle());

        QCOMPARE(f.vm->outputText().size(), kept);
        // A cut through the middle of a pair would leave its first half as the last unit. back()
        // needs a non-empty string, which the size check above has ensured.
        QVERIFY(!f.vm->outputText().back().isHighSurrogate());
        QCOMPARE(f.vm->outputCutOff(), cutOff);
        QCOMPARE(f.vm->showAlert(), cutOff);
        // A cut answer is not recorded even though text stands in the panel; the row that ends
        // exactly at the limit leaves one record.
        QCOMPARE(reloadHistory().size(), cutOff ? 0 : 1);
        if (!cutOff)
            return;
        QCOMPARE(f.vm->alertTitle(), QStringLiteral("Output Too Long"));
        QCOMPARE(f.vm->alertMessage(),
                 QStringLiteral("The output was longer than the output panel can show. Its "
                                "beginning is shown, cut off where the panel ends."));
        QTRY_VERIFY(f.chat->connection(connection)->closeCode.has_value());
        QCOMPARE(*f.chat->connection(connection)->closeCode, 1000);
        QVERIFY(!f.chat->connection(connection)->closedByServer);
        // Another tool and back: the cut answer comes back with its mark.
        const QString cut = f.vm->outputText();
        // The mark is kept per tool along with the text: the other tool, which has no output here,
        // must not show it, and coming back must bring both.
        f.vm->selectTool("json-validator");
        QVERIFY(!f.vm->outputCutOff());
        f.vm->selectTool("code-generator");
        QCOMPARE(f.vm->outputText(), cut);
        QVERIFY(f.vm->outputCutOff());
        // The mark goes with the text it belongs to.
        f.vm->setOutputText("something else");
        QVERIFY(!f.vm->outputCutOff());
    }

    // A backend that offers 100 MB in 1 KiB chunks as fast as the client reads: the run is cut
    // at the limit and the client closes the connection there, having taken in little more
    // than the limit (what the socket buffers hold), not the flood.
    void aFloodEndsAtTheLimit()
    {
        Fixture f;
        f.chat->queueRequestFault(Fault::NoReply);
        f.vm->selectTool("code-generator");
        f.vm->setInputText("a button");
        f.vm->generate();
        QTRY_COMPARE(f.chat->requests().size(), 1);
        const int connection = f.chat->requests().last().connectionId;
        // 994 characters of text, which with the event around them make a frame of about 1 KiB.
        const QString frame = eventFrame("chunk", QString(1024 - 30, 'a'));
        const qint64 offered = qint64(100) * 1024 * 1024;
        QVERIFY(f.chat->flood(connection, frame, offered));
        // The longer wait allows for a slow machine: the text up to the limit still has to come in
        // through the socket in small frames.
        QVERIFY(f.waitIdle(60000));
        QCOMPARE(f.vm->outputText().size(), ArtifactsViewModel::maxOutputCharacters);
        QVERIFY(f.vm->outputCutOff());
        // Waiting for the connection to be closed comes first, because the next line dereferences
        // closeCode, which is empty until a close has been seen.
        QTRY_VERIFY_WITH_TIMEOUT(!f.chat->connection(connection)->open, 60000);
        QCOMPARE(*f.chat->connection(connection)->closeCode, 1000);
        QVERIFY(!f.chat->connection(connection)->closedByServer);
        const qint64 taken = f.chat->connection(connection)->floodedBytes;
        // Room for twice the limit in bytes plus 32 MiB for what was already under way in buffers
        // when the client closed. The exact amount depends on the system's sockets, so only an
        // upper bound is checked.
        const qint64 allowance =
            qint64(ArtifactsViewModel::maxOutputCharacters) * 2 + qint64(32) * 1024 * 1024;
        QVERIFY2(taken < allowance, qPrintable(QString::number(taken)));
    }

    void anAnswerIsTakenInWithoutCopyingItWhole_data()
    {
        QTest::addColumn<qsizetype>("chunk");
        QTest::newRow("60-character events") << qsizetype(60);
        QTest::newRow("1 KiB events") << qsizetype(1024);
    }

    // The output grows where it is: its text moves to a new buffer a few times as it doubles,
    // not at every chunk (which copied the whole answer so far each time).
    void anAnswerIsTakenInWithoutCopyingItWhole()
    {
        // Both rows send 400 chunks: 60 characters each make 24,000 in all, 1,024 each make
        // 409,600. The bound on moves is the same for both, since doubling depends on the ratio of
        // final to first size and not on the size itself.
        QFETCH(qsizetype, chunk);
        constexpr int chunks = 400;
        Fixture f;
        const auto taken = f.takeIn("code-generator", "a button",
                                    QStringLiteral("line %1 of the answer\n"), chunk, chunks);
        QVERIFY(taken.answered);
        // Guards the check below: if the answer had arrived in a few large updates, few moves
        // would prove nothing. More than 200 changes show that it really grew piece by piece.
        QVERIFY2(taken.changes > chunks / 2, qPrintable(QString::number(taken.changes)));
        // Growing 400-fold by doubling takes about nine moves, since 2^9 is 512. The bound of 32
        // leaves room for other causes, yet is far below the roughly 400 moves that a copy at
        // every chunk would make.
        QVERIFY2(taken.moves <= 32,
                 qPrintable(
                     QStringLiteral("%1 moves in %2 changes").arg(taken.moves).arg(taken.changes)));
    }

    // A feed that follows the output (as the panel does) is handed only what each chunk added,
    // yet shows after every change what the whole output shows: while an answer streams in
    // and its cut and language move, when the run ends with the trimmed answer, and when the
    // output is replaced by a shorter text, another tool's or none.
    void aFeedFollowingTheOutputShowsItAfterEveryChange()
    {
        Fixture f;
        // Flushes before reading, so that the blocks compared belong to the whole text given so
        // far and not to an earlier state.
        const auto blocksOf = [](MarkdownDocument &document) {
            document.flush();
            return document.blocks()->blocks();
        };
        MarkdownDocument document;
        ArtifactOutputFeed feed;
        feed.setDocument(&document);
        feed.setSource(f.vm);
        int checked = 0;
        // Connected after setSource(), as Qt calls a signal's slots in the order they were
        // connected: what the feed hooked up there runs first, and the comparison sees the feed
        // after it has taken the change.
        connect(f.vm, &ArtifactsViewModel::outputTextChanged, this, [&] {
            ++checked;
            // A failing QCOMPARE returns only from this lambda, not from the test. The failure is
            // recorded and the run goes on, which is why the test ends by asking
            // currentTestFailed().
            QCOMPARE(feed.text(), f.vm->outputText());
            QCOMPARE(feed.isEmpty(), !f.vm->hasOutput());
            // The reference is a new document given the whole display text at once. Equal blocks
            // mean that adding piece by piece ends in the same place as parsing everything from
            // the start.
            MarkdownDocument fresh;
            fresh.setText(f.vm->markdownDisplayText());
            QCOMPARE(blocksOf(document), blocksOf(fresh));
        });
        // Mixes prose, a quote and lines that look like different languages, so the display text
        // changes in more than its tail while it streams. The blanks at the end make the final
        // trimmed answer shorter than what was streamed.
        const QString answer = "Here it is:\n\n> quoted\nlet x = 1\nimport os\nprint(x)\n\n  ";
        QVERIFY(f.runAnswered("code-generator", "a quote", answer, 3));
        QCOMPARE(f.vm->outputText(), answer.trimmed());
        // The answer has 54 characters, which in pieces of 3 makes 18 chunks. More than 18 checks
        // means that each chunk was seen on its own and the trimming at the end as well.
        QVERIFY2(checked > int(answer.size() / 3), qPrintable(QString::number(checked)));
        // From here the output shrinks or is swapped instead of growing, so a feed that only
        // appends would show stale text: first a shorter text, then a tool without output, then
        // back to the tool that has one.
        f.vm->setOutputText("- a list");
        f.vm->selectTool("json-maker");
        QVERIFY(feed.isEmpty());
        f.vm->selectTool("code-generator");
        QCOMPARE(feed.text(), QString("- a list"));
        QVERIFY(!QTest::currentTestFailed());
    }

    // Follows one successful run from the request payload through the streamed output to the
    // counters, the history in memory and the stored history, then makes a second run with another
    // tool.
    void streamedRun()
    {
        Fixture f;
        QStringList grown;
        connect(f.vm, &ArtifactsViewModel::outputTextChanged, this,
                [&] { grown << f.vm->outputText(); });
        QVERIFY(f.run("code-generator", "a button"));
        QVERIFY(!f.vm->showAlert());

        QCOMPARE(f.chat->requests().size(), 1);
        const QJsonObject payload = f.chat->requests().at(0).payload;
        // The snapshot carries no instructions and no options. The prompt has to fill both in, as
        // the next check spells out: the tool's default options by name, and "None" for the
        // instructions.
        const ArtifactRun::Snapshot defaults{ArtifactTool::defaultTool(), "a button", "", {}};
        QCOMPARE(promptOf(payload), ArtifactRun::prompt(defaults));
        QVERIFY(promptOf(payload).endsWith("Options:\nLanguage: Swift\nFormat: Simple\n\nUser "
                                           "instructions:\nNone\n\nInput:\na button"));
        QCOMPARE(payload.value("messages").toArray().size(), 1);
        QCOMPARE(payload.value("messages").toArray().at(0).toObject().value("role").toString(),
                 QString("user"));
        QCOMPARE(payload.value("model").toString(), ModelConfigurations::standardDefaultModelID);
        // The fallback is true, so a payload that lacks the key fails here as well as one that
        // asks for a web search.
        QCOMPARE(payload.value("web_search").toBool(true), false);
        QCOMPARE(payload.value("user_id").toString(),
                 AnalyticsManager::shared().stableDistinctID());
        QCOMPARE(payload.value("device_name").toString(), ComputerName::current());

        const QString answer = f.answerTo(0);
        QVERIFY(answer.contains("struct ArtifactResult"));
        QCOMPARE(f.vm->outputText(), answer);
        // More than two changes show that the text arrived in pieces and was shown as it came, not
        // set once at the end.
        QVERIFY(grown.size() > 2);
        // Exactly one fence: the code in the answer is shown as Swift, and it is not fenced a
        // second time when the display text is built.
        QCOMPARE(f.vm->markdownDisplayText().count("```swift"), 1);
        // One successful run has been counted as an action, but it takes a second to ask for a
        // review, so no request has been made yet.
        QCOMPARE(ReviewRequester::requestCount() + 0, 0); // every second call asks
        QCOMPARE(MilestoneReviewManager::recordedActionCount(), 1);
        QCOMPARE(f.app->main->preferences()->artifactsQueriesCount(), 1);
        QCOMPARE(UserDefaults::settingsSuite().integer("successfulQueryReviewCount", 0), 1);

        QCOMPARE(f.vm->historyItems().size(), 1);
        const QList<PersistedArtifactHistoryItem> stored = reloadHistory();
        QCOMPARE(stored.size(), 1);
        // Compares the whole record, so a field lost or altered on its way through the store shows
        // up here even if the single checks below do not name it.
        QCOMPARE(stored.first(), f.vm->historyItems().first());
        QCOMPARE(stored.first().toolID, QString("code-generator"));
        QCOMPARE(stored.first().outputText, answer);
        // The options were never touched, yet the record holds the defaults the run used, under
        // their ids and not the labels shown in the prompt.
        QCOMPARE(stored.first().selectedOptions,
                 (QMap<QString, QString>{{"language", "Swift"}, {"format", "Simple"}}));

        // A JSON tool's bare document is fenced whole.
        QVERIFY(f.run("json-maker", "a user"));
        QVERIFY(f.vm->markdownDisplayText().startsWith("```json\n{"));
        QCOMPARE(f.app->main->preferences()->artifactsQueriesCount(), 2);
        // The newest run comes first in the history, which other tests here rely on when they call
        // first().
        QCOMPARE(f.vm->historyItems().first().toolID, QString("json-maker"));
    }

    void prompts()
    {
        Fixture f;
        QVERIFY(f.run("find-bugs", "int x;"));
        QVERIFY(f.run("custom-prompt", "", "Say hi"));
        const QString noGroups = promptOf(f.chat->requests().at(0).payload);
        // A tool without option groups gets no "Options:" section, and three line breaks are left
        // between its instruction and the user's.
        QVERIFY(noGroups.contains(ArtifactTool::find("find-bugs")->systemInstruction +
                                  "\n\n\nUser instructions:\nNone\n\nInput:\nint x;"));
        QVERIFY(!noGroups.contains("Options:"));
        const QString custom = promptOf(f.chat->requests().at(1).payload);
        // Instructions alone are enough to run. The empty input still gets its heading, so the
        // prompt ends right after it.
        QVERIFY(custom.endsWith("\n\nUser instructions:\nSay hi\n\nInput:\n"));
    }

    void faults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // True when any text is left in the panel, which covers both half an answer and the whole
        // one of "complete without content".
        QTest::addColumn<bool>("partialOutput");
        QTest::addColumn<int>("recorded");
        // "recorded" is the expected number of history items and of counted queries. "reviews" is
        // separate because a blank answer counts as a completed action there, though nothing is
        // recorded.
        QTest::addColumn<int>("reviews");
        const QString lost = "The connection was closed before a response was received. Please "
                             "try again.";
        QTest::newRow("close before events")
            << int(Fault::CloseBeforeFirstChunk) << "Connection Lost" << lost << false << 0 << 0;
        QTest::newRow("status then close")
            << int(Fault::StatusThenClose) << "Connection Lost" << lost << false << 0 << 0;
        // Half an answer stands in the panel: the alert says it is cut short.
        QTest::newRow("close mid stream")
            << int(Fault::CloseMidStream) << "Connection Lost"
            << "The connection was closed before the answer was complete, so the output is "
               "incomplete. Please try again."
            << true << 0 << 0;
        QTest::newRow("blank complete")
            << int(Fault::BlankComplete) << "No Output"
            << "The server returned an empty response. Please try again." << false << 0 << 1;
        // The complete event brings no text, so the chunks streamed before it are the answer. The
        // run is a full success, and the empty title stands for no alert.
        QTest::newRow("complete without content") << int(Fault::CompleteWithoutContent) << ""
                                                  << "" << true << 1 << 1;
        QTest::newRow("error text") << int(Fault::ErrorEvent) << "Generation Failed"
                                    << "scripted failure" << false << 0 << 0;
        QTest::newRow("error message only") << int(Fault::ErrorMessageOnly) << "Generation Failed"
                                            << "scripted failure" << false << 0 << 0;
        QTest::newRow("error without text")
            << int(Fault::ErrorWithoutText) << "Generation Failed"
            << "The generation service returned an error." << false << 0 << 0;
        QTest::newRow("unreadable frame") << int(Fault::UnreadableFrame) << "Generation Failed"
                                          << "Unexpected response from server." << false << 0 << 0;
    }
    void faults()
    {
        QFETCH(int, fault);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, partialOutput);
        QFETCH(int, recorded);
        QFETCH(int, reviews);
        Fixture f;
        f.chat->setErrorText("scripted failure");
        // Queued for one request only. The table carries the fault as an int, so it is cast back
        // here.
        f.chat->queueRequestFault(Fault(fault));
        QVERIFY(f.run("explain-code", "x = 1"));
        QCOMPARE(f.vm->showAlert(), !title.isEmpty());
        QCOMPARE(f.vm->alertTitle(), title);
        QCOMPARE(f.vm->alertMessage(), message);
        QCOMPARE(!f.vm->outputText().isEmpty(), partialOutput);
        if (Fault(fault) == Fault::CompleteWithoutContent)
            QCOMPARE(f.vm->outputText(), f.answerTo(0));
        QCOMPARE(f.vm->historyItems().size(), recorded);
        // Checked in the store as well as in memory, so that a failed run cannot leave a record
        // that would only appear after a restart.
        QCOMPARE(reloadHistory().size(), recorded);
        QCOMPARE(MilestoneReviewManager::recordedActionCount(), reviews);
        QCOMPARE(f.app->main->preferences()->artifactsQueriesCount(), recorded);
        // Whatever way the run ended, the view model must have let go of its connection, or the
        // next run would start with the old one still in place.
        QCOMPARE(f.vm->webSocketService(), nullptr);
    }

    void incompleteAnswerInGerman()
    {
        Fixture f;
        LanguageHandler::shared().setLanguage(QStringLiteral("de"));
        // Restores English even when a check fails and returns early. The language is shared by
        // the whole process, and the other tests compare English texts.
        const auto english =
            qScopeGuard([] { LanguageHandler::shared().setLanguage(QStringLiteral("en")); });
        f.chat->queueRequestFault(Fault::CloseMidStream);
        QVERIFY(f.run("explain-code", "x = 1"));
        QVERIFY(!f.vm->outputText().isEmpty());
        QCOMPARE(f.vm->alertTitle(), QString("Verbindung unterbrochen"));
        QCOMPARE(f.vm->alertMessage(),
                 QString("Die Verbindung wurde geschlossen, bevor die Antwort vollständig war, "
                         "daher ist die Ausgabe unvollständig. Bitte versuche es erneut."));
    }

    void timeouts()
    {
        ManualClock clock; // outlives the state object
        Fixture f;
        f.vm->setClock(&clock);
        // The interval is measured on the manual clock, so the time-out passes only when the test
        // calls advance(), however long the sockets take.
        f.vm->setTimeoutInterval(250);
        // A standing fault applies to each request, so the retry stays unanswered too. A queued
        // one would be used up by the first attempt.
        f.chat->setStandingFault(Fault::NoReply);
        f.vm->selectTool("explain-code");
        f.vm->setInputText("x");
        f.vm->generate();
        QVERIFY(f.vm->isGenerating());
        // The clock may move only once the request has arrived; the time that passes is then time
        // spent waiting for an answer, not for the connection.
        QTRY_COMPARE(f.chat->requests().size(), 1);
        clock.advance(250ms); // no event in time: asked once more
        QTRY_COMPARE(f.chat->requests().size(), 2);
        QVERIFY(f.vm->isGenerating());
        clock.advance(250ms);
        QVERIFY(f.waitIdle());
        // The retry opened a connection of its own, and the second time-out ended the run instead
        // of starting a third attempt.
        QCOMPARE(f.chat->connections().size(), 2);
        QCOMPARE(f.chat->requests().size(), 2);
        QCOMPARE(f.vm->alertTitle(), QString("Request Timed Out"));
        QCOMPARE(f.vm->alertMessage(),
                 QString("The server did not respond in time. Please check your connection and "
                         "try again."));
        QVERIFY(f.vm->historyItems().isEmpty());

        // An answer that keeps streaming is never abandoned.
        f.vm->setShowAlert(false);
        f.chat->setStandingFault(Fault::SlowStream);
        f.chat->setSlowChunkInterval(40);
        f.vm->setTimeoutInterval(150);
        f.vm->generate();
        // Each event starts the wait over: twice the wait in all, and it goes on.
        for (int step = 0; step < 3; ++step) {
            // Each round waits for new text and then moves the clock by 100 ms, less than the 150
            // ms interval. Three rounds make 300 ms; if events did not start the wait over, the
            // second round would reach 200 ms and trigger a retry.
            const QString before = f.vm->outputText();
            QTRY_VERIFY(f.vm->outputText() != before);
            clock.advance(100ms);
            QVERIFY(f.vm->isGenerating());
        }
        QVERIFY(f.waitIdle(30000));
        QVERIFY(!f.vm->showAlert());
        // Two connections came from the run that timed out and one from this one, so it was never
        // asked again. Its request is the third, hence answerTo(2).
        QCOMPARE(f.chat->connections().size(), 3);
        QCOMPARE(f.vm->outputText(), f.answerTo(2));
        // Recorded at the clock's time.
        QCOMPARE(f.vm->historyItems().first().createdAt, clock.now());
    }

    // A run asked again after chunks keeps the first attempt's text until the retry's first
    // chunk, though longer, replaces it; then only the retry's text shows, however it ends.
    void aRetryReplacesTheFirstAttemptsText_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("stopped") << "stop";
        QTest::newRow("dropped") << "drop";
        QTest::newRow("failed") << "error";
    }
    void aRetryReplacesTheFirstAttemptsText()
    {
        QFETCH(QString, ending);
        ManualClock clock; // outlives the state object
        Fixture f;
        f.vm->setClock(&clock);
        f.vm->setTimeoutInterval(250);
        f.chat->setStandingFault(Fault::NoReply);
        f.vm->selectTool("explain-code");
        f.vm->setInputText("x");
        f.vm->generate();
        // Looks up the newest request at each call, so after the retry the same lambda writes to
        // the second connection.
        const auto send = [&](const QString &frame) {
            return f.chat->sendText(f.chat->requests().last().connectionId, frame);
        };
        QTRY_COMPARE(f.chat->requests().size(), 1);
        QVERIFY(send(eventFrame("chunk", "First try, ")));
        QTRY_COMPARE(f.vm->outputText(), QString("First try, "));

        clock.advance(250ms);
        QTRY_COMPARE(f.chat->requests().size(), 2);
        // The retry is already out, but nothing has come back on it. Clearing the panel at this
        // point would blank text the user may be reading.
        QCOMPARE(f.vm->outputText(), QString("First try, "));
        QVERIFY(send(eventFrame("chunk", "The second try")));
        QTRY_COMPARE(f.vm->outputText(), QString("The second try"));
        QVERIFY(send(eventFrame("chunk", " goes on")));
        QTRY_COMPARE(f.vm->outputText(), QString("The second try goes on"));

        // Stopping acts on the view model directly, while the other two reach it over the socket,
        // which is why waitIdle() follows for all three.
        if (ending == "stop")
            f.vm->finishGeneration();
        else if (ending == "drop")
            QVERIFY(f.chat->closeConnection(f.chat->requests().last().connectionId));
        else
            QVERIFY(send(R"({"type":"error","error":"overloaded"})"));
        QVERIFY(f.waitIdle());
        QCOMPARE(f.vm->outputText(), QString("The second try goes on"));
        // Only the user's own stop is silent; a dropped connection or an error event raises an
        // alert. None of the three leaves a record, since the answer was never completed.
        QCOMPARE(f.vm->showAlert(), ending != "stop");
        QVERIFY(f.vm->historyItems().isEmpty());
    }

    void stopThenGenerate()
    {
        Fixture f;
        // Slow chunks leave time to stop while the answer is still on its way, after the first
        // text has appeared.
        f.chat->setSlowChunkInterval(30);
        f.chat->queueRequestFault(Fault::SlowStream);
        f.vm->selectTool("explain-code");
        f.vm->setInputText("x");
        f.vm->generate();
        QVERIFY(QTest::qWaitFor([&] { return !f.vm->outputText().isEmpty(); }));
        f.vm->finishGeneration();
        // Checked without waiting: finishGeneration() ends the run at once and does not depend on
        // the server confirming anything.
        QVERIFY(!f.vm->isGenerating());
        const QString partial = f.vm->outputText();
        QVERIFY(f.answerTo(0).startsWith(partial));
        QVERIFY(!f.vm->showAlert());
        QVERIFY(f.vm->historyItems().isEmpty());
        QCOMPARE(MilestoneReviewManager::recordedActionCount(), 0);

        // The next run shows only its own answer, though the first may still be sending.
        QStringList shown;
        // Collects each state the panel passes through. Comparing only the final text would miss a
        // late chunk of the first run that showed for a moment.
        connect(f.vm, &ArtifactsViewModel::outputTextChanged, this,
                [&] { shown << f.vm->outputText(); });
        f.vm->setInputText("y");
        f.vm->generate();
        QCOMPARE(f.vm->retryCount(), 0);
        QVERIFY(f.waitIdle());
        const QString second = f.answerTo(1);
        QCOMPARE(f.vm->outputText(), second);
        // Each state has to be empty or a beginning of the second answer. Text from the first run
        // mixed in anywhere breaks the prefix, and the offending state is printed.
        for (const QString &text : shown)
            QVERIFY2(text.isEmpty() || second.startsWith(text) || text == second, qPrintable(text));
        QCOMPARE(f.vm->historyItems().size(), 1);
    }

    void snapshotSurvivesEdits()
    {
        // The retry comes when the test says, not after a time a loaded machine may overrun
        // before the first request is even out.
        ManualClock clock; // outlives the state object
        Fixture f;
        f.vm->setClock(&clock);
        f.vm->setTimeoutInterval(250);
        // Only the first request goes unanswered, so the retry gets a normal answer and the run
        // completes.
        f.chat->queueRequestFault(Fault::NoReply);
        f.vm->selectTool("code-generator");
        f.vm->setInputText("first");
        f.vm->generate();
        QVERIFY(QTest::qWaitFor([&] { return f.chat->requests().size() == 1; }));
        QGuiApplication::clipboard()->setText("pasted later");
        // Changes input and option while the run waits. Unlike switching tools, these edits are
        // allowed during a run, so the retry must not read the live fields.
        f.vm->pasteInput();
        f.vm->setOption("format", "Compact");
        QCOMPARE(f.vm->inputText(), QString("pasted later"));
        clock.advance(250ms); // no event in time: asked once more, with the snapshot
        QVERIFY(f.waitIdle());
        QCOMPARE(f.chat->requests().size(), 2);
        QCOMPARE(promptOf(f.chat->requests().at(1).payload),
                 promptOf(f.chat->requests().at(0).payload));
        QVERIFY(promptOf(f.chat->requests().at(1).payload).endsWith("Input:\nfirst"));
        // value(0) gives an empty record when nothing was stored, so the checks below fail cleanly
        // where first() would be invalid.
        const PersistedArtifactHistoryItem record = reloadHistory().value(0);
        QCOMPARE(record.inputText, QString("first"));
        // The record describes what was sent, not what the fields hold now: "Simple" although the
        // option has since been set to "Compact".
        QCOMPARE(record.selectedOptions.value("format"), QString("Simple"));
    }

    void localRuns()
    {
        Fixture f;
        QVERIFY(f.run("base64-encoder", "  abc  "));
        // The input is trimmed before encoding: "abc" gives "YWJj", while with its blanks it would
        // give "ICBhYmMgIA==". The history still keeps the input as typed.
        QCOMPARE(f.vm->outputText(), QString("YWJj"));
        QCOMPARE(f.vm->historyItems().first().inputText, QString("  abc  "));
        // Blanks and line breaks inside the encoded text are skipped, so "YW Jj" decodes like
        // "YWJj".
        QVERIFY(f.run("base64-decoder", "YW Jj\n"));
        QCOMPARE(f.vm->outputText(), QString("abc"));
        QCOMPARE(f.app->main->preferences()->artifactsQueriesCount(), 2);
        QCOMPARE(MilestoneReviewManager::recordedActionCount(), 2);
        // Valid Base64, but it decodes to the single byte 0xFF, which cannot occur in UTF-8. The
        // run fails with an alert, and the earlier output stays in the panel.
        QVERIFY(f.run("base64-decoder", "/w=="));
        QCOMPARE(f.vm->alertTitle(), QString("Generation Failed"));
        QCOMPARE(f.vm->alertMessage(),
                 QString("The input is not a valid Base64-encoded UTF-8 string."));
        QCOMPARE(f.vm->outputText(), QString("abc"));
        // These tools do their work on this machine: not even the failing run opened a connection.
        // Only the two that succeeded are stored.
        QCOMPARE(f.chat->connections().size(), 0);
        QCOMPARE(reloadHistory().size(), 2);
    }

    void missingInputAndBusy()
    {
        Fixture f;
        // Input made only of blanks counts as none, so the run is refused before anything is sent.
        f.vm->setInputText("  \n ");
        f.vm->generate();
        QCOMPARE(f.vm->alertTitle(), QString("Missing Input"));
        QCOMPARE(f.vm->alertMessage(), QString("Add input or instructions before generating."));
        QVERIFY(!f.vm->isGenerating());

        f.vm->setShowAlert(false);
        f.chat->queueRequestFault(Fault::NoReply);
        f.vm->setInputText("x");
        // The second call comes while the first run is busy and is ignored: one connection, one
        // request and no alert.
        f.vm->generate();
        f.vm->generate();
        QVERIFY(QTest::qWaitFor([&] { return f.chat->requests().size() == 1; }));
        QCOMPARE(f.chat->connections().size(), 1);
        QVERIFY(!f.vm->showAlert());
        f.vm->finishGeneration();
    }

    void consent()
    {
        Fixture f;
        f.app->main->preferences()->setHasAcknowledgedDataRetention(false);
        // Stands for a chat message waiting for the same consent. attemptGenerate() has to clear
        // it, so that accepting the alert raised from here does not send that message.
        f.app->main->setShouldSendPendingMessageAfterDataRetention(true);
        f.vm->setInputText("x");
        f.vm->attemptGenerate();
        QVERIFY(f.app->main->showDataRetentionAlert());
        QVERIFY(!f.app->main->shouldSendPendingMessageAfterDataRetention());
        QVERIFY(!f.vm->isGenerating());
        QCOMPARE(f.chat->connections().size(), 0);
        f.app->main->preferences()->setHasAcknowledgedDataRetention(true);
        f.app->main->setShowDataRetentionAlert(false);
        // Giving consent does not start the run on its own; generating has to be asked for again.
        QVERIFY(!f.vm->isGenerating());
        f.vm->attemptGenerate();
        QVERIFY(f.vm->isGenerating());
        QVERIFY(f.waitIdle());
    }

    void toolCacheAndCategories()
    {
        Fixture f;
        // Watches the model for the rest of the test and fails it if the rows and the signals that
        // announce their changes do not agree.
        QAbstractItemModelTester tester(f.vm->filteredToolsModel());
        f.vm->setInputText("make a list");
        f.vm->setOption("format", "Commented");
        f.vm->setOutputText("old output");
        f.vm->selectTool("json-maker");
        // A tool not used before starts with empty fields and its own default options, while the
        // texts of the tool left behind are put aside.
        QCOMPARE(f.vm->inputText(), QString());
        QCOMPARE(f.vm->outputText(), QString());
        QCOMPARE(f.vm->selectedOptions(),
                 (QMap<QString, QString>{{"constraints", "None"}, {"outputFormat", "Pretty"}}));
        f.vm->selectTool("code-generator");
        QCOMPARE(f.vm->inputText(), QString("make a list"));
        QCOMPARE(f.vm->outputText(), QString("old output"));
        QCOMPARE(f.vm->selectedOptions().value("format"), QString("Commented"));
        // Selecting the tool that is already selected must not reset its fields.
        f.vm->selectTool("code-generator");
        QCOMPARE(f.vm->inputText(), QString("make a list"));

        // A category that contains the selected tool leaves it selected; one that does not moves
        // the selection to a tool of its own. Going back to "all" does not undo that move.
        f.vm->selectCategory("code");
        QCOMPARE(f.vm->selectedToolId(), QString("code-generator"));
        QCOMPARE(f.vm->filteredToolsModel()->count(), 10);
        f.vm->selectCategory("data");
        QCOMPARE(f.vm->selectedToolId(), QString("regex-generator"));
        QCOMPARE(f.vm->filteredToolsModel()->count(), 6);
        f.vm->selectCategory("all");
        QCOMPARE(f.vm->selectedToolId(), QString("regex-generator"));
        QCOMPARE(f.vm->filteredToolsModel()->count(), 16);
    }

    void search_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");
        // The search text is trimmed and its case ignored. The ids are compared in the order the
        // list shows them.
        QTest::newRow("json") << "all"
                              << "  JSON "
                              << QStringList{"json-validator", "json-maker", "csv-to-json"};
        QTest::newRow("format") << "all"
                                << "format"
                                << QStringList{"json-validator", "csv-to-json", "base64-encoder"};
        // Text made only of blanks does not filter, so the whole category is shown.
        QTest::newRow("blanks in code")
            << "code"
            << " \n "
            << QStringList{"code-generator", "custom-prompt", "code-converter", "refactor-code",
                           "find-bugs",      "optimize-code", "unit-test",      "documentation",
                           "explain-code",   "sql-generator"};
        QTest::newRow("none") << "all"
                              << "zzz" << QStringList{};
        // The search stays inside the chosen category: the tools that match "json" under "all" are
        // not in "code".
        QTest::newRow("json in code") << "code"
                                      << "json" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, category);
        QFETCH(QString, text);
        QFETCH(QStringList, ids);
        Fixture f;
        QAbstractItemModelTester tester(f.vm->filteredToolsModel());
        // Starts from a list that is already filtered, so the model has to bring rows back as well
        // as take them away.
        f.vm->setSearchText("code");
        f.vm->selectCategory(category);
        f.vm->setSearchText(text);
        // Reads the ids through the model's role, as a view would, and then checks that
        // filteredTools() has the same size.
        QStringList shown;
        for (int row = 0; row < f.vm->filteredToolsModel()->rowCount(); ++row)
            shown << f.vm->filteredToolsModel()
                         ->index(row)
                         .data(ArtifactToolListModel::ToolIdRole)
                         .toString();
        QCOMPARE(shown, ids);
        QCOMPARE(shown.size(), f.vm->filteredTools().size());
    }

    void restoreAndDelete()
    {
        Fixture f;
        QVERIFY(f.run("base64-encoder", "abc"));
        // A copy of a real record changed to name a tool that does not exist, as a stored history
        // might after a tool was removed.
        PersistedArtifactHistoryItem foreign = f.vm->historyItems().first();
        foreign.toolID = "retired-tool";
        foreign.inputText = "from a retired tool";
        foreign.selectedOptions = {{"k", "v"}};
        f.vm->selectTool("json-maker");
        f.vm->setInputText("json work");
        f.vm->restore(f.vm->historyItems().first().id.toString());
        QCOMPARE(f.vm->selectedToolId(), QString("base64-encoder"));
        QCOMPARE(f.vm->inputText(), QString("abc"));
        QCOMPARE(f.vm->outputText(), QString("YWJj"));
        // With an unknown tool the selection stays where it is and the input is still loaded. The
        // record is passed as a value, since it is not in the history.
        f.vm->restore(foreign);
        QCOMPARE(f.vm->selectedToolId(), QString("base64-encoder"));
        QCOMPARE(f.vm->inputText(), QString("from a retired tool"));
        f.vm->selectTool("json-maker");
        // The text typed for json-maker was put aside when restore() switched tools, and neither
        // restore overwrote it.
        QCOMPARE(f.vm->inputText(), QString("json work"));

        // Refused during a run.
        f.chat->queueRequestFault(Fault::NoReply);
        f.vm->generate();
        QVERIFY(f.vm->isGenerating());
        f.vm->restore(f.vm->historyItems().first());
        f.vm->selectTool("code-generator");
        QCOMPARE(f.vm->selectedToolId(), QString("json-maker"));
        QCOMPARE(f.vm->inputText(), QString("json work"));
        f.vm->finishGeneration();

        QVERIFY(f.run("base64-decoder", "YWJj"));
        // The encoder and decoder runs are there; the json-maker run stopped in between left no
        // record.
        QCOMPARE(f.vm->historyItems().size(), 2);
        const QUuid newest = f.vm->historyItems().first().id;
        // An id that is not in the history removes nothing.
        f.vm->deleteHistoryItem(QUuid::createUuid());
        QCOMPARE(f.vm->historyItems().size(), 2);
        // The id is accepted without braces and in capitals, so it is matched as a UUID and not as
        // text.
        f.vm->deleteHistoryItem(newest.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(f.vm->historyItems().size(), 1);
        QCOMPARE(reloadHistory().size(), 1);
        f.vm->clearAllHistory();
        QCOMPARE(f.vm->historyModel()->count(), 0);
        QCOMPARE(reloadHistory().size(), 0);
    }

    void paste()
    {
        Fixture f;
        QClipboard *clipboard = QGuiApplication::clipboard();
        f.vm->selectTool("custom-prompt");
        clipboard->setText("one");
        f.vm->pasteInput();
        clipboard->setText("two");
        f.vm->pasteInput();
        clipboard->setText("three");
        f.vm->pasteInput();
        // Paste replaces a field and does not append to it: "one" is gone, the second paste stands
        // in the instructions, and the third went into the input.
        QCOMPARE(f.vm->inputText(), QString("three"));
        QCOMPARE(f.vm->instructionText(), QString("two"));

        f.vm->selectTool("find-bugs");
        f.vm->setInputText("kept?");
        // An empty clipboard must not wipe what is already typed.
        clipboard->clear();
        f.vm->pasteInput();
        QCOMPARE(f.vm->inputText(), QString("kept?"));

        // One visible character made of four emoji and three joiners, 11 UTF-16 units in all. Any
        // limit that counts units or code points gives a different result from one that counts
        // graphemes.
        const QString family = QString::fromUtf8("👨‍👩‍👧‍👦");
        QString big;
        for (int i = 0; i < 3000; ++i)
            big += (i % 2 ? family : QString("a"));
        QCOMPARE(Graphemes::count(big), 3000);
        // Two copies make 6,000 graphemes, of which 5,000 are kept. The last one kept is number
        // 2,000 of the second copy, an even place and therefore a family, so the next checks show
        // that the cut did not split it.
        clipboard->setText(big + big);
        f.vm->pasteInput();
        QCOMPARE(Graphemes::count(f.vm->inputText()), 5000);
        QVERIFY(f.vm->inputText().endsWith(family));
        QVERIFY((big + big).startsWith(f.vm->inputText()));

        QCOMPARE(f.vm->limitedText("abc", 2), QString("ab"));
        QCOMPARE(f.vm->limitedText(family + family, 1), family);
        QCOMPARE(f.vm->characterCount(family), 1);
    }

    void copyAndExport()
    {
        Fixture f;
        auto dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        SaveDialogService::setShared(dialog);
        f.vm->selectTool("csv-to-json");
        f.vm->copyOutput();
        f.vm->exportOutput();
        // Without output the export ends before the dialog is asked, so no name has been
        // suggested.
        QVERIFY(dialog->suggestedNames.isEmpty()); // nothing to export

        f.vm->setOutputText("[1, 2]\n");
        f.vm->copyOutput();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("[1, 2]\n"));

        f.vm->exportOutput(); // cancelled
        // The name is built from the tool's title with underscores for blanks. Without a scripted
        // answer the dialog counts as cancelled, which is not an error and raises no alert.
        QCOMPARE(dialog->suggestedNames, QStringList{"CSV_to_JSON_output.txt"});
        QCOMPARE(dialog->extensions, QList<QStringList>{QStringList{"txt"}});
        QVERIFY(!f.vm->showAlert());

        QTemporaryDir dir;
        dialog->answer = dir.filePath("out.txt");
        f.vm->exportOutput();
        QCOMPARE(f.vm->alertTitle(), QString("Export Complete"));
        QCOMPARE(f.vm->alertMessage(), QString("Saved as out.txt"));
        QFile written(dir.filePath("out.txt"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Read without text mode, so the bytes must match exactly, including the line break at the
        // end.
        QCOMPARE(written.readAll(), QByteArray("[1, 2]\n"));

        // A folder that is a regular file cannot take the file.
        f.vm->setShowAlert(false);
        // The path of the next export runs through this plain file as if it were a folder, which
        // makes the write fail without relying on permissions.
        QFile blocker(dir.filePath("plain"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        dialog->answer = dir.filePath("plain/out.txt");
        f.vm->exportOutput();
        QVERIFY(f.vm->showAlert());
        QCOMPARE(f.vm->alertTitle(), QString("Export Failed"));
        QVERIFY(!f.vm->alertMessage().isEmpty());
        // A failed export leaves the output in place, so the user can try again elsewhere.
        QCOMPARE(f.vm->outputText(), QString("[1, 2]\n"));
    }
};

LANTERNFOX_TEST_MAIN(TestArtifactsViewModel)
#include "tst_ArtifactsViewModel.moc"
