/*
 * Checks how VoiceInputPermissions turns two system authorizations, for speech recognition and for
 * the microphone, into a decision to go on or an alert with a title, a message and a settings
 * pane. The tests script the statuses through a ScriptedMediaPermissionProvider, run a check and
 * read the alert state back. Prompt answers given on other threads reach the alert through the
 * main thread's event loop, so events must be processed before the final comparison. The settings
 * opener is static state that some tests replace and cleanup() resets.
 */
#include "TestEnvironment.h"

#include "composer/VoiceInputPermissions.h"
#include "platform/ScriptedMediaPermissionProvider.h"
#include "platform/SystemSettingsOpener.h"

#include <QApplication>
#include <QSet>
#include <QSignalSpy>
#include <QThread>

using A = MediaAuthorization;
using Pane = SystemSettingsOpener::Pane;

namespace {

const char *name(A status)
{
    // There is no default label, so a compiler that checks enum switches can point out a status
    // added later. The return below the switch covers values outside the enumerators.
    switch (status) {
    case A::NotDetermined:
        return "not determined";
    case A::Denied:
        return "denied";
    case A::Restricted:
        return "restricted";
    case A::Authorized:
        return "authorized";
    }
    return "";
}

// Runs the work to its end on a new thread before returning. The wait keeps two calls in a row in
// a fixed order, lets the work capture the caller's locals by reference, and ensures the thread
// has finished before the unique_ptr deletes it, since Qt aborts when a running QThread is
// destroyed.
void onAnotherThread(std::function<void()> work)
{
    std::unique_ptr<QThread> thread(QThread::create(std::move(work)));
    thread->start();
    thread->wait();
}

} // namespace

class TestVoiceInputPermissions : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }
    // The opener outlives a test object, and openSettingsFollowsTheMessage() installs one that
    // refers to a local list. Resetting it after each test keeps a later test from calling into a
    // list that is gone.
    void cleanup() { SystemSettingsOpener::setOpener({}); }

    // The outcome of every pair, written out: either not determined goes on (and asks), both
    // authorized go on, otherwise the message names what is missing. Without any microphone
    // (restricted) the alert says so, whatever speech recognition says.
    void checkPermissions_data()
    {
        QTest::addColumn<A>("speech");
        QTest::addColumn<A>("microphone");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QString>("message");
        const QString mic = VoiceInputPermissions::microphoneMessage;
        const QString speech = VoiceInputPermissions::speechMessage;
        const QString both = VoiceInputPermissions::bothMessage;
        const QString none = VoiceInputPermissions::noMicrophoneMessage;
        // The short names keep the table below to four columns, one for each microphone status in
        // the order nd, d, r, au; its four lines are the speech statuses in the same order.
        const A nd = A::NotDetermined, d = A::Denied, r = A::Restricted, au = A::Authorized;
        struct Row {
            A speech;
            A microphone;
            bool goesOn;
            QString message;
        };
        // Sixteen rows for four by four statuses. Denied and restricted speech give the same
        // results, while a restricted microphone differs from a denied one: {r, d} names both
        // permissions, {r, r} says there is no microphone. An empty message belongs to the rows
        // that go on.
        const QList<Row> rows = {
            {nd, nd, true, {}}, {nd, d, true, {}},   {nd, r, true, {}},    {nd, au, true, {}},
            {d, nd, true, {}},  {d, d, false, both}, {d, r, false, none},  {d, au, false, speech},
            {r, nd, true, {}},  {r, d, false, both}, {r, r, false, none},  {r, au, false, speech},
            {au, nd, true, {}}, {au, d, false, mic}, {au, r, false, none}, {au, au, true, {}},
        };
        // The row tag is built from the pair itself, and since no pair occurs twice the tags are
        // unique.
        for (const Row &row : rows)
            QTest::addRow("speech %s, microphone %s", name(row.speech), name(row.microphone))
                << row.speech << row.microphone << row.goesOn << row.message;
    }

    void checkPermissions()
    {
        QFETCH(A, speech);
        QFETCH(A, microphone);
        QFETCH(bool, goesOn);
        QFETCH(QString, message);
        // The test keeps its own shared pointer, so that it can read the request counts after the
        // permissions object has used the provider.
        auto provider = std::make_shared<ScriptedMediaPermissionProvider>(speech, microphone);
        VoiceInputPermissions permissions(provider);
        QCOMPARE(permissions.checkPermissionsOrAlert(), goesOn);
        QCOMPARE(permissions.permissionAlertMessage(), message);
        QCOMPARE(permissions.showPermissionAlert(), !goesOn);
        // Only what was never asked is asked now.
        QCOMPARE(provider->speechRequestCount(), speech == A::NotDetermined ? 1 : 0);
        QCOMPARE(provider->microphoneRequestCount(), microphone == A::NotDetermined ? 1 : 0);
    }

    // A prompt that is still open takes precedence over a known refusal. The first press finds
    // speech undetermined, asks and goes on, although the microphone is denied. Once speech is
    // authorized the second press sees the pair authorized and denied, and only then is the
    // microphone message set.
    void deniedMicrophoneReportedAtTheNextPress()
    {
        auto provider =
            std::make_shared<ScriptedMediaPermissionProvider>(A::NotDetermined, A::Denied);
        VoiceInputPermissions permissions(provider);
        QVERIFY(permissions.checkPermissionsOrAlert());
        provider->answerSpeech(A::Authorized);
        // Gives an answer that was queued for the main thread its turn. Without this the next line
        // could pass merely because the answer had not arrived yet.
        QCoreApplication::processEvents();
        QVERIFY(!permissions.showPermissionAlert());
        QVERIFY(!permissions.checkPermissionsOrAlert());
        QCOMPARE(permissions.permissionAlertMessage(), VoiceInputPermissions::microphoneMessage);
    }

    // The message follows the latest refusal and is not merged into the one for both. With speech
    // refused first and the microphone second, the microphone message replaces the speech message.
    void refusalsInThePromptsRaiseTheAlert_data()
    {
        QTest::addColumn<bool>("speechAnswersFirst");
        QTest::addColumn<bool>("refuseSpeech");
        QTest::addColumn<bool>("refuseMicrophone");
        QTest::addColumn<QString>("message");
        QTest::newRow("both refused, microphone last")
            << true << true << true << VoiceInputPermissions::microphoneMessage;
        QTest::newRow("both refused, speech last")
            << false << true << true << VoiceInputPermissions::speechMessage;
        // A grant that arrives after a refusal leaves the alert alone: speech is refused first,
        // the microphone is then allowed, and the speech message stays.
        QTest::newRow("speech refused")
            << true << true << false << VoiceInputPermissions::speechMessage;
        QTest::newRow("microphone refused")
            << false << false << true << VoiceInputPermissions::microphoneMessage;
        QTest::newRow("both granted") << true << false << false << QString();
    }

    void refusalsInThePromptsRaiseTheAlert()
    {
        QFETCH(bool, speechAnswersFirst);
        QFETCH(bool, refuseSpeech);
        QFETCH(bool, refuseMicrophone);
        QFETCH(QString, message);
        auto provider =
            std::make_shared<ScriptedMediaPermissionProvider>(A::NotDetermined, A::NotDetermined);
        VoiceInputPermissions permissions(provider);
        QVERIFY(permissions.checkPermissions());
        // Both prompts are up at once.
        QCOMPARE(provider->pendingSpeechRequests(), 1);
        QCOMPARE(provider->pendingMicrophoneRequests(), 1);

        // The answers come on the system's threads.
        auto speech = [&] {
            // The speech answer is a full status, whereas the microphone answer below is a plain
            // yes or no, hence the negated flag there.
            onAnotherThread(
                [&] { provider->answerSpeech(refuseSpeech ? A::Denied : A::Authorized); });
        };
        auto microphone = [&] {
            onAnotherThread([&] { provider->answerMicrophone(!refuseMicrophone); });
        };
        if (speechAnswersFirst) {
            speech();
            microphone();
        } else {
            microphone();
            speech();
        }
        QVERIFY(!permissions.showPermissionAlert()); // only on the main thread's next turn
        const bool refused = refuseSpeech || refuseMicrophone;
        // The wait runs the event loop until the first refusal has been handled. The extra turn
        // after it lets the second answer in as well, and in the row with two grants it gives a
        // wrongly raised alert the chance to show.
        if (refused)
            QTRY_VERIFY(permissions.showPermissionAlert());
        QCoreApplication::processEvents();
        QCOMPARE(permissions.showPermissionAlert(), refused);
        QCOMPARE(permissions.permissionAlertMessage(), message);
    }

    // When both permissions are missing there is still one pane to open, and speech recognition is
    // the one chosen.
    void openSettingsFollowsTheMessage_data()
    {
        QTest::addColumn<A>("speech");
        QTest::addColumn<A>("microphone");
        QTest::addColumn<Pane>("pane");
        QTest::newRow("microphone message") << A::Authorized << A::Denied << Pane::Microphone;
        QTest::newRow("speech message") << A::Denied << A::Authorized << Pane::SpeechRecognition;
        QTest::newRow("both message") << A::Restricted << A::Denied << Pane::SpeechRecognition;
    }

    void openSettingsFollowsTheMessage()
    {
        QFETCH(A, speech);
        QFETCH(A, microphone);
        QFETCH(Pane, pane);
        QList<Pane> opened;
        // Records the requested panes instead of opening anything, and returns true so that
        // openSettings() reports success. Comparing the whole list afterwards also catches a
        // second call.
        SystemSettingsOpener::setOpener([&opened](Pane asked) {
            opened.append(asked);
            return true;
        });
        VoiceInputPermissions permissions(
            std::make_shared<ScriptedMediaPermissionProvider>(speech, microphone));
        // The check has to come first, because it sets the message that decides which pane
        // openSettings() asks for.
        QVERIFY(!permissions.checkPermissionsOrAlert());
        QVERIFY(permissions.openSettings());
        QCOMPARE(opened, QList<Pane>{pane});
    }

    // Without a microphone the alert says so; "Open Settings" is offered only where a settings
    // program was found.
    void noMicrophoneAndNoSettingsProgram_data()
    {
        QTest::addColumn<A>("microphone");
        QTest::addColumn<bool>("settingsFound");
        QTest::addColumn<QString>("title");
        QTest::newRow("no microphone, settings") << A::Restricted << true << "No Microphone";
        QTest::newRow("no microphone, no settings") << A::Restricted << false << "No Microphone";
        QTest::newRow("denied, no settings") << A::Denied << false << "Permission Required";
    }
    void noMicrophoneAndNoSettingsProgram()
    {
        QFETCH(A, microphone);
        QFETCH(bool, settingsFound);
        QFETCH(QString, title);
        // The second callback tells whether a settings program exists, and canOpenSettings() must
        // repeat its answer. The first one, which would open the pane, returns false throughout,
        // so availability cannot be derived from it.
        SystemSettingsOpener::setOpener([](Pane) { return false; },
                                        [settingsFound](Pane) { return settingsFound; });
        VoiceInputPermissions permissions(
            std::make_shared<ScriptedMediaPermissionProvider>(A::Authorized, microphone));
        QVERIFY(!permissions.checkPermissionsOrAlert());
        QCOMPARE(permissions.permissionAlertTitle(), title);
        QCOMPARE(permissions.permissionAlertMessage(),
                 microphone == A::Restricted ? VoiceInputPermissions::noMicrophoneMessage
                                             : VoiceInputPermissions::microphoneMessage);
        QCOMPARE(permissions.canOpenSettings(), settingsFound);
    }

    // The desktop's own program comes first, then whatever else is installed. For KDE with only
    // gnome-control-center present, the GNOME command is the result; with nothing installed the
    // command is an empty list.
    void soundSettingsOfTheDesktop_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("command");
        const QStringList everything = {"gnome-control-center", "systemsettings", "pavucontrol"};
        QTest::newRow("GNOME") << "GNOME" << everything
                               << QStringList{"gnome-control-center", "sound"};
        QTest::newRow("Plasma") << "KDE" << everything
                                << QStringList{"systemsettings", "kcm_pulseaudio"};
        // Desktop names can be a colon-separated list, as in XDG_CURRENT_DESKTOP, so GNOME has to
        // be recognised as one part of the text.
        QTest::newRow("Ubuntu's GNOME")
            << "ubuntu:GNOME" << everything << QStringList{"gnome-control-center", "sound"};
        QTest::newRow("unknown desktop, mixer first")
            << "sway" << everything << QStringList{"pavucontrol"};
        QTest::newRow("desktop's own missing") << "KDE" << QStringList{"gnome-control-center"}
                                               << QStringList{"gnome-control-center", "sound"};
        QTest::newRow("nothing installed") << "GNOME" << QStringList{} << QStringList{};
    }

    void soundSettingsOfTheDesktop()
    {
        QFETCH(QString, desktop);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, command);
        const QSet<QString> programs(installed.begin(), installed.end());
        // The lookup of installed programs is passed in, which makes the result independent of the
        // machine that runs the test.
        QCOMPARE(SystemSettingsOpener::soundSettingsCommand(
                     desktop, [&](const QString &program) { return programs.contains(program); }),
                 command);
    }
};

// The moc output included below defines the meta-object code of a Q_OBJECT class declared in a
// .cpp, so it has to come after the class.
LANTERNFOX_TEST_MAIN(TestVoiceInputPermissions)
#include "tst_VoiceInputPermissions.moc"
