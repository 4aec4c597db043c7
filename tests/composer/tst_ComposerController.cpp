#include "ScriptedPathSource.h"
#include "ScriptedSpeech.h"
#include "StandinChatBackend.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "StandinUploads.h"
#include "TestEnvironment.h"
#include "ui/ColorResource.h"

#include "ComposerPanelHost.h"
#include "Contrast.h"
#include "Screenshot.h"
#include "backend/NetowrkChecker.h"
#include "backend/NetworkPathSource.h"
#include "chat/ChatViewModel.h"
#include "composer/ComposerAttachmentsModel.h"
#include "composer/ComposerController.h"
#include "composer/SpeechRecognitionService.h"
#include "platform/NotificationCenter.h"
#include "platform/OpenFileDialogService.h"
#include "platform/ScriptedAudioInput.h"
#include "platform/ScriptedMediaPermissionProvider.h"
#include "platform/ScriptedSpeechRecognizer.h"
#include "platform/UserDefaults.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPdfWriter>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for the system's file dialog: it returns the preset answer at once, so no window
// blocks the test. An answer left at nullopt plays a user who cancels.
class ScriptedOpenDialog : public OpenFileDialogService {
public:
    std::optional<QString> answer;
    // Counts the calls, so a test can tell a refusal made before the dialog opened (count
    // unchanged) from a cancelled dialog (count up by one).
    int shown = 0;
    std::optional<QString> chooseFile(const QStringList &) override
    {
        ++shown;
        return answer;
    }
};

} // namespace

// Qt Test runs the private slots in declared order, with init() and cleanup() around each one and
// around each row of a _data table. So a test starts online, with consent given, an empty field
// and no menu open. The helpers above the slots that return a value cannot use QVERIFY, since that
// macro returns without one; they stop with qFatal or report through their result.
class TestComposerController : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<TestSupport::StandinEnvironment> m_environment;
    std::unique_ptr<ChatViewModel> m_vm;
    std::unique_ptr<NetowrkChecker> m_network;
    // Not owned: init() keeps this pointer before it moves the source into m_network. It is valid
    // as long as m_network lives, and is used to switch the connection on and off.
    TestSupport::ScriptedPathSource *m_path = nullptr;
    std::unique_ptr<MainViewModel> m_main;
    std::unique_ptr<ComposerController> m_composer;
    // Shared with OpenFileDialogService, so a test can change the answer and read the count while
    // the controller reaches the same object through the service.
    std::shared_ptr<ScriptedOpenDialog> m_dialog;

    // The folder lives as long as the test object, so a name used by an earlier test is
    // overwritten here. A short write counts as a failure too, because a truncated fixture would
    // make a later check misleading.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return file.fileName();
    }
    // Sets the length without writing the content, so a file just over a limit of many megabytes
    // costs next to nothing. It suits checks that go by size and suffix; there is no real image or
    // PDF inside.
    QString sparse(const QString &name, qint64 size)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            qFatal("cannot make sparse file");
        return file.fileName();
    }
    // A new PDF already has its first page, so the loop starts at 1: for 601 pages it adds 600.
    // Ending the painter completes the document, which has to happen before the path is handed to
    // a check that counts pages.
    QString pdf(const QString &name, int pages)
    {
        const QString path = m_dir.filePath(name);
        QPdfWriter writer(path);
        writer.setResolution(10);
        QPainter painter(&writer);
        for (int i = 1; i < pages; ++i)
            writer.newPage();
        painter.end();
        return path;
    }
    // The suffix of the name selects the image format, so callers must pass one. The picture is
    // one flat colour, 300 by 200.
    QString png(const QString &name, QColor color)
    {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_dir.filePath(name);
        image.save(path);
        return path;
    }
    // Reads the view model and not a controller, so it gives the same text whether m_composer or a
    // loaded panel's own controller did the editing.
    QString input() const { return m_vm->inputText(); }
    // Types text as the field would report it.
    void type(const QString &text) { m_composer->textEdited(input() + text); }
    // Read as a property so that "no alert" comes back as an invalid QVariant and a set one as its
    // message. A name that matches no property also reads as invalid, so the string must stay in
    // step with the model.
    QVariant limitAlert() const
    {
        return m_vm->composerAttachments()->property("pastedTextLimitAlert");
    }
    QVariant uploadError() const
    {
        return m_vm->composerAttachments()->property("attachmentUploadError");
    }
    StandinChatBackend *chat() const { return m_server->module<StandinChatBackend>(); }
    // Takes the path a chosen file takes, without the dialog, and waits up to ten seconds. The
    // wait also ends at once when no upload was started, so the two further conditions matter:
    // with an empty list a refused file gives false, and a finished upload is recognised by its
    // public URL.
    bool uploadFile(const QString &path)
    {
        m_composer->acceptChosenFile(path);
        return QTest::qWaitFor(
                   [&] { return !m_vm->composerAttachments()->isUploadingAttachment(); }, 10000) &&
               !m_vm->composerAttachments()->attachments().isEmpty() &&
               !m_vm->composerAttachments()->attachments().last().publicURL.isEmpty();
    }

private slots:
    // The expected messages contain grouped numbers such as "1,234". Without a fixed locale they
    // would depend on the language settings of the machine that runs the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The order matters: the server listens before its address is used, the view model and the
    // network checker exist before the controller is wired to them, and the start-up overlays are
    // gone before the first key is handled.
    void init()
    {
        // Comes first so that a warning raised while the objects below are built also fails the
        // test.
        TestSupport::failOnAnyWarning();
        m_server = std::make_unique<StandinServer>();
        QVERIFY(m_server->listen());
        m_server->module<StandinChatBackend>()->setChunkInterval(2);
        m_environment = std::make_unique<TestSupport::StandinEnvironment>(
            *m_server, TestSupport::StandinEnvironment::Backend);
        ChatViewModel::Options options;
        options.socketURL = m_server->webSocketBase().toString() + "/prod/";
        m_vm = std::make_unique<ChatViewModel>(options);
        auto source = std::make_unique<TestSupport::ScriptedPathSource>();
        // Must be taken before the move on the next line, which leaves source empty.
        m_path = source.get();
        m_network = std::make_unique<NetowrkChecker>(std::move(source));
        // The report reaches the checker later, so the test waits for it. If a test began offline,
        // Return would raise the no-internet alert instead of sending.
        m_path->report(true);
        QTRY_VERIFY(m_network->isConnected());
        MainViewModel::Services services;
        services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
        services.standardDomain = &UserDefaults::standard();
        services.languageHandler = &LanguageHandler::shared();
        // Both loaders answer with nothing, so the application state starts without recent chats
        // and does not depend on what earlier runs have stored.
        services.loadAllSessions = [] { return QList<RecentChat>(); };
        services.loadSession = [](const QUuid &) { return std::optional<RecentChat>(); };
        services.notifications = &NotificationCenter::defaultCenter();
        m_main = std::make_unique<MainViewModel>(services);
        // Without this the first send would be held back behind the data retention alert, which is
        // what consentHoldsTheMessageUntilTheNotification() sets up on purpose.
        m_main->preferences()->setHasAcknowledgedDataRetention(true);
        // The start-up overlays are not the composer's business here.
        m_main->preferences()->setHasAcknowledgedOnboarding(true);
        m_main->setShowAppLoader(false);
        m_main->setShowLaunchAtLoginIntro(false);
        // handleKey() leaves keys alone while an overlay is up, so a leftover overlay would upset
        // nearly every key test. A new start-up overlay that is not dismissed above is caught
        // here, close to its cause.
        QVERIFY(!m_main->isAnyOverlayPresented());
        // The controller is given plain pointers and owns none of these objects, so it has to be
        // reset before them.
        m_composer = std::make_unique<ComposerController>();
        m_composer->setViewModel(m_vm.get());
        m_composer->setNetworkChecker(m_network.get());
        m_composer->setMainViewModel(m_main.get());
        m_dialog = std::make_shared<ScriptedOpenDialog>();
        // From here on openFilePicker() reaches the scripted dialog. cleanup() takes it out again
        // so that it does not outlive the test in the service.
        OpenFileDialogService::setShared(m_dialog);
    }
    // Takes down dependents first: the controller before the three objects it points to, and the
    // server last because the view model's socket and the environment use it. A panel host is a
    // local of its test, so its panel is gone before this runs.
    void cleanup()
    {
        OpenFileDialogService::setShared(nullptr);
        m_composer.reset();
        m_main.reset();
        m_vm.reset();
        m_network.reset();
        m_environment.reset();
        m_server.reset();
    }

    // --- text and keys --------------------------------------------------------------------

    void returnSendsAndShiftReturnPasses()
    {
        // The result of handleKey() says who gets the key: true means the composer has dealt with
        // it, false means it goes on to the focused item. Shift+Return is therefore false, and the
        // field itself inserts the new line. Enter on the keypad carries KeypadModifier, which
        // must not keep it from sending.
        type("Hello there");
        QVERIFY(m_composer->inputHasText());
        QVERIFY(!m_composer->handleKey(Qt::Key_Return, Qt::ShiftModifier));
        QVERIFY(m_composer->handleKey(Qt::Key_Enter, Qt::KeypadModifier));
        QTRY_VERIFY(m_vm->isStreaming());
        QCOMPARE(input(), QString());
        QCOMPARE(m_composer->inputCharCount(), 0);
        QVERIFY(!m_composer->inputHasText());
        QTRY_COMPARE(chat()->requests().size(), 1);
        QCOMPARE(chat()->requests().first().lastUserText, QString("Hello there"));
    }

    // Besides key and modifiers, handleKey() takes two flags: whether the field is enabled, and
    // whether an input method is composing. While composing, Return is passed on (false); with the
    // field disabled it is swallowed (true), yet nothing is sent in either case.
    void returnDoesNotSendWhileComposingDisabledOrBusy()
    {
        type("Hi");
        // An input method's pre-edit: the key confirms it.
        QVERIFY(!m_composer->handleKey(Qt::Key_Return, 0, true, true));
        // Field disabled (dictation, rewrite): swallowed, nothing sent.
        QVERIFY(m_composer->handleKey(Qt::Key_Return, 0, false, false));
        // Gives a send that was wrongly queued the chance to run. Without this step the text would
        // still be there simply because nothing had happened yet.
        TestSupport::processPendingEvents();
        QCOMPARE(input(), QString("Hi"));
        // Offline: the alert, content kept.
        m_path->report(false);
        QTRY_VERIFY(!m_network->isConnected());
        // Offline, Return is still the composer's key: it is swallowed and answered with the
        // alert, so no new line slips into the kept text.
        QVERIFY(m_composer->handleKey(Qt::Key_Return, 0));
        QTRY_VERIFY(m_composer->showNoInternetAlert());
        QCOMPARE(input(), QString("Hi"));
        // Cleared so that the next check proves that the send button raises the alert as well, and
        // not that the one from Return is still up.
        m_composer->setShowNoInternetAlert(false);
        m_composer->sendOrStop();
        QVERIFY(m_composer->showNoInternetAlert());
        // An overlay: the key is not the composer's.
        m_path->report(true);
        QTRY_VERIFY(m_network->isConnected());
        m_main->setShowSearchOverlay(true);
        QVERIFY(!m_composer->handleKey(Qt::Key_Return, 0));
        m_main->setShowSearchOverlay(false);
    }

    void noSendWhileAnUploadRuns()
    {
        // The fault must be queued before the file is accepted: it keeps the upload in its running
        // state for as long as the test needs it.
        m_server->module<StandinUploads>()->queueFault(StandinUploads::Fault::HoldPresign);
        m_composer->acceptChosenFile(png("a.png", Qt::red));
        QTRY_VERIFY(m_vm->composerAttachments()->isUploadingAttachment());
        type("text");
        // Both ways of sending are tried. Return is swallowed although nothing is sent, so the
        // text stays as it was and gets no new line.
        QVERIFY(m_composer->handleKey(Qt::Key_Return, 0));
        m_composer->sendOrStop();
        TestSupport::processPendingEvents();
        QCOMPARE(input(), QString("text"));
        QVERIFY(chat()->requests().isEmpty());
        m_composer->openFilePicker();
        QCOMPARE(uploadError().toString(),
                 QString("Please wait for the current file upload to finish."));
        // The refusal comes before the dialog: the user is not asked for a file that could not be
        // taken.
        QCOMPARE(m_dialog->shown, 0);
        // Drops the held upload, and the running flag clears at once, without waiting for an
        // answer from the server.
        m_vm->composerAttachments()->reset();
        QVERIFY(!m_vm->composerAttachments()->isUploadingAttachment());
    }

    // Follows a held message through its stages: sendOrStop() raises the alert and marks a message
    // as pending, the text stays in the field, and the notification sends it later.
    void consentHoldsTheMessageUntilTheNotification()
    {
        m_main->preferences()->setHasAcknowledgedDataRetention(false);
        type("later");
        m_composer->sendOrStop();
        QVERIFY(m_main->shouldSendPendingMessageAfterDataRetention());
        QVERIFY(m_main->showDataRetentionAlert());
        QCOMPARE(input(), QString("later"));
        // The acknowledgement is stored before the notification is posted, because its absence is
        // what held the message back in the first place.
        m_main->preferences()->setHasAcknowledgedDataRetention(true);
        NotificationCenter::defaultCenter().post(Notifications::triggerPendingMessage);
        QTRY_COMPARE(input(), QString());
        QTRY_COMPARE(chat()->requests().size(), 1);
    }

    // At 5000 characters a letter is swallowed, and so is Shift+Return, whose new line would be
    // one more character. Keys that delete, move the caret or leave the field still pass, as does
    // Ctrl+A; otherwise a full field could not be edited. The counter is pinned at two points:
    // shown at 5000, hidden at 4499.
    void typingStopsAtTheCap()
    {
        m_composer->textEdited(QString(5000, 'a'));
        QVERIFY(m_composer->showCounter());
        QVERIFY(m_composer->handleKey(Qt::Key_B, 0));
        QVERIFY(m_composer->handleKey(Qt::Key_Return, Qt::ShiftModifier));
        for (int key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                        Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown,
                        Qt::Key_Escape, Qt::Key_Tab})
            QVERIFY2(!m_composer->handleKey(key, 0), qPrintable(QString::number(key, 16)));
        QVERIFY(!m_composer->handleKey(Qt::Key_A, Qt::ControlModifier));
        m_composer->textEdited(QString(4499, 'a'));
        QVERIFY(!m_composer->showCounter());
        QVERIFY(!m_composer->handleKey(Qt::Key_B, 0));
    }

    // --- pastes -------------------------------------------------------------------------------

    void pastesFollowTheRules_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        // Both common paste shortcuts run through the whole test, so neither can drift away from
        // the rules. The enum values are cast because the columns are declared as int.
        QTest::newRow("ctrl+v") << int(Qt::ControlModifier) << int(Qt::Key_V);
        QTest::newRow("shift+insert") << int(Qt::ShiftModifier) << int(Qt::Key_Insert);
    }
    // One run goes through four stages that build on each other: a card at the cap, a refused
    // fourth card, an inline paste that is cut, and a paste into a full field. The pastes take
    // effect after handleKey() has returned, hence the waiting checks.
    void pastesFollowTheRules()
    {
        QFETCH(int, modifiers);
        QFETCH(int, key);
        QClipboard *clipboard = QGuiApplication::clipboard();

        // Long text becomes a card, also at the cap.
        m_composer->textEdited(QString(5000, 'x'));
        // 3001 characters are enough for a card, and a card takes no room in the field: the text
        // stays at 5000 although the cap is already reached.
        clipboard->setText(QString(3001, 'p'));
        QVERIFY(m_composer->handleKey(key, modifiers));
        QTRY_COMPARE(m_vm->composerAttachments()->pastedTextAttachments().size(), 1);
        QCOMPARE(input().size(), 5000);

        // A fourth card is refused.
        clipboard->setText("lines" + QString(100, '\n') + "end");
        // The clipboard holds just 5 + 100 + 3 = 108 characters, but on 101 lines, and the line
        // count makes it a card. One card exists already, so the first two pastes bring the list
        // to 3 and the last one is refused.
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_composer->handleKey(key, modifiers));
        QTRY_VERIFY(limitAlert().isValid());
        QCOMPARE(m_vm->composerAttachments()->pastedTextAttachments().size(), 3);
        QCOMPARE(
            limitAlert().toString(),
            QString("You can attach up to 3 pasted texts. Remove one before pasting another."));
        // Cleared so that the next stage cannot pass on the message left by this one.
        m_vm->composerAttachments()->setPastedTextLimitAlert(std::nullopt);

        // Inline, cut to the room left.
        m_composer->textEdited(QString(4990, 'x'));
        // 4990 characters leave room for 10, so 10 of the 25 go in and the alert reports 15.
        clipboard->setText(QString(25, 'y'));
        // The spies start after the field was filled, so they count the paste alone. The text must
        // reach the field in one change; the request to move the caret may follow later.
        QSignalSpy caret(m_composer.get(), &ComposerController::caretToEndRequested);
        QSignalSpy field(m_composer.get(), &ComposerController::fieldTextChanged);
        QVERIFY(m_composer->handleKey(key, modifiers));
        QTRY_COMPARE(input().size(), 5000);
        QCOMPARE(field.size(), 1);
        QCOMPARE(m_composer->inputCharCount(), 5000);
        QCOMPARE(limitAlert().toString(),
                 QString("The message input is limited to 5000 characters. 15 characters were "
                         "not pasted."));
        QTRY_COMPARE(caret.size(), 1);

        // Full: nothing goes in.
        clipboard->setText("more");
        // The previous alert is still set at this point, so the check waits until the message is
        // replaced by the one for a full field.
        QVERIFY(m_composer->handleKey(key, modifiers));
        QTRY_COMPARE(limitAlert().toString(),
                     QString("The message input has reached its 5000 character limit. Remove "
                             "some text before pasting more."));
        QCOMPARE(input().size(), 5000);
    }

    void hugePastesAndGroupedCounts()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // One character over a million is refused whole, with an alert of its own: neither a card
        // nor a shortened text is made of it.
        clipboard->setText(QString(1'000'001, 'h'));
        QVERIFY(m_composer->handleKey(Qt::Key_V, Qt::ControlModifier));
        QTRY_VERIFY(m_composer->showPasteTooLargeAlert());
        QVERIFY(m_vm->composerAttachments()->pastedTextAttachments().isEmpty());

        // Dropped characters are grouped, the limit is not.
        m_composer->textEdited(QString(3766, 'x'));
        // handlePaste() takes the text directly, without the clipboard. 3766 characters leave room
        // for 1234 of the 2468, so 1234 are dropped as well.
        QVERIFY(m_composer->handlePaste(QString(2468, 'z')));
        QTRY_COMPARE(limitAlert().toString(),
                     QString("The message input is limited to 5000 characters. 1,234 characters "
                             "were not pasted."));
        m_vm->composerAttachments()->setPastedTextLimitAlert(std::nullopt);
        // The placeholders are filled in order, whatever their kind, with text that is already
        // formatted. That is how one number can be grouped and the other not.
        QCOMPARE(ComposerController::formatted("%d and %@", {"5000", "1,234"}),
                 QString("5000 and 1,234"));

        // Ctrl+Shift+V and a disabled field.
        QVERIFY(!m_composer->handleKey(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier));
        const QString before = input();
        // The second argument says that the field is disabled. The short text counts as handled
        // and is dropped, so the field cannot insert it on its own either.
        QVERIFY(m_composer->handlePaste("abc", false));
        TestSupport::processPendingEvents();
        QCOMPARE(input(), before);
    }

    // While dictation or a rewrite holds the field, Ctrl+V of a long text still makes its
    // card, which leaves the field's text alone; a short text is not taken (the next
    // transcript would overwrite it), and a huge one is refused with its alert.
    void aLongPasteMakesItsCardWhileTheFieldIsHeld()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        type("Dictated words");
        clipboard->setText("short");
        // True means that the key was dealt with, not that the text was used: the short text is
        // dropped. The checks at the end, one card and unchanged words, cover all three pastes
        // together.
        QVERIFY(m_composer->handleKey(Qt::Key_V, Qt::ControlModifier, false));
        clipboard->setText(QString(4000, 'l'));
        QVERIFY(m_composer->handleKey(Qt::Key_V, Qt::ControlModifier, false));
        QTRY_COMPARE(m_vm->pastedTextAttachments().size(), 1);
        QCOMPARE(m_vm->pastedTextAttachments().first().content, QString(4000, 'l'));
        clipboard->setText(QString(1'000'001, 'h'));
        QVERIFY(m_composer->handleKey(Qt::Key_V, Qt::ControlModifier, false));
        QTRY_VERIFY(m_composer->showPasteTooLargeAlert());
        TestSupport::processPendingEvents();
        QCOMPARE(m_vm->pastedTextAttachments().size(), 1);
        QCOMPARE(input(), QString("Dictated words"));
    }

    // --- file picker ------------------------------------------------------------------------

    void pickerRefusesWithItsTexts_data()
    {
        // Each limit is met with the largest size accepted or with one unit more, since an
        // off-by-one shows nowhere else. The damaged PDF has no page count to read and is let
        // through at this stage, while a path without a file is refused.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::newRow("image at 10 MiB") << "image-10"
                                         << "";
        QTest::newRow("image over 10 MiB") << "image-10+1"
                                           << "Attachment is too large. Maximum size is 10 MB.";
        QTest::newRow("PDF over 25 MiB") << "pdf-25+1"
                                         << "Attachment is too large. Maximum size is 25 MB.";
        QTest::newRow("601 pages") << "pages-601"
                                   << "A maximum of 600 PDF pages may be provided.";
        QTest::newRow("600 pages, capital suffix") << "pages-600"
                                                   << "";
        QTest::newRow("damaged PDF") << "damaged"
                                     << "";
        QTest::newRow("missing") << "missing"
                                 << "Unable to read selected file.";
    }
    void pickerRefusesWithItsTexts()
    {
        // The kind names the fixture to build, and "+1" means one byte over the limit. The limits
        // come from the controller's constants, so if one changes the files follow, but the
        // messages in the table have to be changed by hand.
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QString path;
        if (kind == "image-10")
            path = sparse("big.jpg", ComposerController::maxImageBytes);
        else if (kind == "image-10+1")
            path = sparse("big.jpg", ComposerController::maxImageBytes + 1);
        else if (kind == "pdf-25+1")
            path = sparse("big.pdf", ComposerController::maxPDFBytes + 1);
        else if (kind == "pages-601")
            path = pdf("long.pdf", 601);
        else if (kind == "pages-600")
            path = pdf("long.PDF", 600);
        else if (kind == "damaged")
            path = write("bad.pdf", "%PDF-1.4 broken");
        else
            path = m_dir.filePath("nothing.png");
        // A refusal comes back as its message and an acceptable file as nullopt. value_or() turns
        // the latter into an empty string, which is what the table holds for accepted files.
        const std::optional<QString> refusal = m_composer->checkChosenFile(path);
        QCOMPARE(refusal.value_or(QString()), error);
    }

    void pickerRefusesAFourthFileAndCancelsQuietly()
    {
        // Cancelling counts as a shown dialog but raises no error.
        m_dialog->answer = std::nullopt;
        m_composer->openFilePicker();
        QCOMPARE(m_dialog->shown, 1);
        QVERIFY(!uploadError().isValid());
        for (int i = 0; i < 3; ++i)
            QVERIFY(uploadFile(png(QString("p%1.png").arg(i), Qt::blue)));
        // With three files in place the picker refuses before it asks, so the dialog count stays
        // at 1 from the cancelled call above.
        m_composer->openFilePicker();
        QCOMPARE(m_dialog->shown, 1);
        QCOMPARE(uploadError().toString(), QString("You can attach up to 3 files per message."));
    }

    // --- chips and menus --------------------------------------------------------------------

    void menuFlagsFollowTheirTable()
    {
        ComposerController &c = *m_composer;
        // The digits stand for the plus, project, style and model menus, in that order, so "1010"
        // means that the plus menu and its style submenu are open. A single comparison then also
        // shows that the other menus stayed as they should.
        auto flags = [&] {
            return QString("%1%2%3%4")
                .arg(int(c.showPlusMenu()))
                .arg(int(c.showProjectMenu()))
                .arg(int(c.showStyleMenu()))
                .arg(int(c.showModelMenu()));
        };
        c.plusButtonClicked();
        QCOMPARE(flags(), QString("1000"));
        // Opening the model menu leaves the plus menu open, while opening a submenu closes the
        // model menu and the other submenu: 1001 becomes 1100, then 1010.
        c.modelChipClicked();
        QCOMPARE(flags(), QString("1001"));
        c.projectMenuTriggerClicked();
        QCOMPARE(flags(), QString("1100"));
        c.styleMenuTriggerClicked();
        QCOMPARE(flags(), QString("1010"));
        // Choosing a style closes its submenu and leaves the plus menu open, so the user sees the
        // choice taking effect.
        c.styleRowClicked("Formal");
        QCOMPARE(flags(), QString("1000"));
        QCOMPARE(m_vm->selectedResponseStyles(), QString("Formal"));
        QVERIFY(c.isStyleSelected("Formal"));
        c.styleMenuTriggerClicked();
        c.modelChipClicked();
        QCOMPARE(flags(), QString("1011"));
        // Closing the plus menu closes the other menus along with it, the model menu too: 1011
        // becomes 0000.
        c.plusButtonClicked();
        QCOMPARE(flags(), QString("0000"));
        c.plusButtonClicked();
        c.projectMenuTriggerClicked();
        c.addFilesClicked();
        QCOMPARE(flags(), QString("0000")); // a submenu closes with its menu
        QCOMPARE(m_dialog->shown, 1);
        c.plusButtonClicked();
        // The controller does not create the project itself. It closes the menu and passes the
        // wish on as a signal of the view model, so the spy has to be in place before the click.
        QSignalSpy createRequested(m_vm.get(), &ChatViewModel::createProjectRequested);
        c.createProjectClicked();
        QCOMPARE(flags(), QString("0000"));
        QCOMPARE(createRequested.size(), 1);
        c.clearStyle();
        QCOMPARE(m_vm->selectedResponseStyles(), QString());
    }

    void chipsAndModelChoice()
    {
        QCOMPARE(m_composer->webSearchTooltip(), QString("Search the web for up-to-date answers"));
        m_vm->setWebSearchEnabled(true);
        QCOMPARE(m_composer->webSearchTooltip(), QString("Web search is on"));
        QCOMPARE(m_composer->contextTooltip(), QString("Only latest message will be sent"));
        const QVariantList models = m_composer->enabledModels();
        QVERIFY(models.size() >= 2);
        // The choice is made by the id in the model's map. Choosing closes the menu and is kept in
        // the view model, where resolvedModelConfig() reads it back.
        const QString other = models.last().toMap().value("id").toString();
        m_composer->modelChipClicked();
        m_composer->modelRowClicked(other);
        QVERIFY(!m_composer->showModelMenu());
        QCOMPARE(m_vm->resolvedModelConfig().id, other);
    }

    // --- the panel ----------------------------------------------------------------------------

    void panelSendsWithReturnAfterAChipClickAndShowsItsParts()
    {
        QVERIFY(uploadFile(png("red.png", QColor(200, 60, 60))));
        QVERIFY(uploadFile(png("green.png", QColor(60, 160, 90))));
        // Pastes made directly on the view model become cards without passing the controller's
        // size rules. These 160 characters and the two images wait in the view model, so the panel
        // loaded afterwards has to pick up what is already there.
        m_vm->handlePastedText(QString(40, 'w') + QString(120, '\n'));

        TestSupport::ComposerPanelHost host;
        QQuickItem *panel =
            host.loadPanel(m_vm.get(), m_network.get(), m_main.get(), "y: 290; width: 640",
                           QSize(720, 620), "InstantTooltipOverlay { anchors.fill: parent }");
        QVERIFY2(panel, qPrintable(host.lastError()));
        auto *field = host.find<QQuickItem>("composerField");
        QVERIFY(field);
        field->forceActiveFocus();
        host.typeText("Look at these");
        QCOMPARE(input(), QString("Look at these"));
        QVERIFY(host.find<QQuickItem>("sendButton")->isVisible());

        // The chip must take the click without keeping the keyboard; otherwise Return after a
        // click on a chip would not reach the field.
        host.click(host.find<QQuickItem>("webSearchChip"));
        QVERIFY(m_vm->webSearchEnabled());
        QVERIFY(field->hasActiveFocus());
        host.click(host.find<QQuickItem>("modelChip"));
        // The panel's own controller opened its menu, and the menu shows.
        auto *composer =
            host.find<QObject>("panel")->property("controller").value<ComposerController *>();
        // Loading the panel created a second controller on the same view model. The fixture's
        // m_composer must stay closed, which shows that menu state belongs to a panel and not to
        // the shared model.
        QVERIFY(composer && composer != m_composer.get());
        QTRY_VERIFY(composer->showModelMenu());
        QVERIFY(!m_composer->showModelMenu());
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        TestSupport::saveScreenshot(host.window(), "composer_with_model_menu");
        // The model in use is marked in the brand colour.
        QQuickItem *mark = nullptr;
        // Each model row may have such a mark, so the loop keeps the one that is visible; on a
        // match that is hidden the colour check would prove nothing.
        for (QQuickItem *item : TestSupport::findAll(host.window()->contentItem(), "selectedMark"))
            mark = item->isVisible() ? item : mark;
        QVERIFY(mark);
        QCOMPARE(mark->property("color").value<QColor>(), ColorResource::instance()->brandBase());

        // Closing the menu has to hand the keyboard back to the field, because the key presses
        // that follow are not preceded by another click.
        composer->setShowModelMenu(false);
        QTRY_VERIFY(field->hasActiveFocus());
        host.pressKey(Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(input(), QString("Look at these\n"));
        host.pressKey(Qt::Key_Return);
        QTRY_COMPARE(chat()->requests().size(), 1);
        const StandinChatBackend::Request request = chat()->requests().first();
        const QByteArray json = request.payloadJson;
        // The waiting images travel in the same request as the text. Once it is sent, the field
        // and the list of attachments must both be empty, or the files would go out again with the
        // next message.
        QVERIFY2(json.contains("media_content"), json.left(400).constData());
        QVERIFY(json.contains("Look at these"));
        QTRY_COMPARE(field->property("text").toString(), QString());
        QVERIFY(m_vm->composerAttachments()->attachments().isEmpty());
    }
    // While the panel shows, its key rules hold for every key press of the window, whatever
    // item has the focus (here another text, as a reply's after a click into it): Return
    // sends, Shift+Return and other keys reach that item, the cap holds. An overlay up, or the
    // panel hidden (another screen), leaves the keys to the focused item.
    void returnSendsFromAnywhereInTheWindowWhileThePanelShows()
    {
        TestSupport::ComposerPanelHost host;
        QVERIFY2(host.loadPanel(m_vm.get(), m_network.get(), m_main.get(), "y: 290; width: 640",
                                QSize(720, 620),
                                "TextEdit { objectName: 'elsewhere'; width: 300 }\n"
                                "Item { objectName: 'anyOverlay'; visible: false;"
                                " OverlayPresence {} }"),
                 qPrintable(host.lastError()));
        QQuickItem *panel = host.panel();
        auto *field = host.find<QQuickItem>("composerField");
        auto *elsewhere = host.find<QQuickItem>("elsewhere");
        QVERIFY(field && elsewhere);
        field->forceActiveFocus();
        host.typeText("Hello");
        QCOMPARE(input(), QString("Hello"));
        elsewhere->forceActiveFocus();
        QVERIFY(elsewhere->hasActiveFocus());
        // The other text works as a record of the keys let through. It gains one new line for each
        // Return that reaches it: 1 after Shift+Return, 2 with the alert state set, 3 with the
        // panel hidden, and still 3 after the Return that sends.
        const auto otherText = [elsewhere] { return elsewhere->property("text").toString(); };

        host.pressKey(Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(otherText(), QString("\n"));

        // Just the state changes here and no layer takes the keyboard, so the Return that the
        // composer leaves alone lands in the focused text.
        m_main->setShowAlert(true); // an overlay of the application state
        host.pressKey(Qt::Key_Return);
        QCOMPARE(otherText(), QString("\n\n"));
        m_main->setShowAlert(false);

        // Any overlay drawn over the window, known to no list: the key is neither sent nor
        // handed to the item behind it.
        host.find<QQuickItem>("anyOverlay")->setVisible(true);
        // Puts something on the clipboard so that a Ctrl+V reaching the item behind the overlay
        // would show up in its text.
        QGuiApplication::clipboard()->setText("pasted");
        host.pressKey(Qt::Key_Return);
        host.pressKey(Qt::Key_V, Qt::ControlModifier);
        TestSupport::processPendingEvents();
        QCOMPARE(otherText(), QString("\n\n"));
        QVERIFY(chat()->requests().isEmpty());
        host.find<QQuickItem>("anyOverlay")->setVisible(false);

        panel->setVisible(false); // another screen shows
        host.pressKey(Qt::Key_Return);
        QCOMPARE(otherText(), QString("\n\n\n"));
        panel->setVisible(true);

        QVERIFY(elsewhere->hasActiveFocus());
        host.pressKey(Qt::Key_Return);
        QTRY_COMPARE(chat()->requests().size(), 1);
        QVERIFY(chat()->requests().first().payloadJson.contains("Hello"));
        QCOMPARE(otherText(), QString("\n\n\n"));
        QTRY_COMPARE(field->property("text").toString(), QString());

        // At the cap a letter is swallowed wherever it is typed; Backspace still passes.
        m_vm->setComposerText(QString(panel->property("maxInputCharacters").toInt(), 'a'));
        // The field holds exactly the panel's maximum by now. The letter disappears although
        // another item has the focus, and Backspace removes one of that item's three new lines.
        host.pressKey(Qt::Key_B);
        QCOMPARE(otherText(), QString("\n\n\n"));
        host.pressKey(Qt::Key_Backspace);
        QCOMPARE(otherText(), QString("\n\n"));
    }

    // A layer over the panel (an alert loaded beside it, the composer's own alert, the
    // pasted-text sheet) takes the keyboard and gives it back when it goes to whatever had it,
    // the field or another text, so the next letters land there; not away from where the
    // layer's action put it.
    void aLayerGivesTheKeyboardBackToWhatHadIt_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<bool>("fieldFirst");    // the field had the keyboard before the layer
        QTest::addColumn<bool>("actionMovesIt"); // dismissing gives the other text the keyboard
        QTest::addColumn<bool>("behindADialog"); // another window has the keyboard meanwhile
        QTest::newRow("alert, from the field") << "alert" << true << false << false;
        QTest::newRow("alert, from the field, behind a save dialog")
            << "alert" << true << false << true;
        QTest::newRow("alert, from another text") << "alert" << false << false << false;
        QTest::newRow("alert, moved by its action") << "alert" << true << true << false;
        QTest::newRow("composer alert, from the field") << "composer" << true << false << false;
        QTest::newRow("composer alert, from another text") << "composer" << false << false << false;
        QTest::newRow("pasted-text sheet, from the field") << "sheet" << true << false << false;
        QTest::newRow("pasted-text sheet, from another text") << "sheet" << false << false << false;
    }
    void aLayerGivesTheKeyboardBackToWhatHadIt()
    {
        QFETCH(QString, layer);
        QFETCH(bool, fieldFirst);
        QFETCH(bool, actionMovesIt);
        QFETCH(bool, behindADialog);
        // Where the keyboard must be at the end: in the field if it had the keyboard before and
        // the alert's action did not move it. For the row "moved by its action" this gives true &&
        // !true = false, so the other text must have it.
        const bool typedIntoField = fieldFirst && !actionMovesIt;
        if (layer == "sheet") {
            // The sheet opens from a card, so one has to exist before the panel can be clicked.
            m_vm->handlePastedText("a paste\n" + QString(300, 'a'));
            QTRY_COMPARE(m_vm->pastedTextAttachments().size(), 1);
        }
        TestSupport::ComposerPanelHost host;
        // The alert's handler moves the focus before it switches its loader off. The layer goes
        // away after that move, so returning the keyboard must not undo what the action did.
        QVERIFY2(host.loadPanel(
                     m_vm.get(), m_network.get(), m_main.get(), "y: 290; width: 640",
                     QSize(720, 620),
                     "TextEdit { id: elsewhere; objectName: 'elsewhere'; width: 300 }\n"
                     "Loader { id: alertLoader; objectName: 'alertLoader'; anchors.fill: parent;"
                     " active: false; property bool moveFocus: false;"
                     " sourceComponent: AppAlertView { title: 'Export Complete';"
                     " onDismiss: { if (alertLoader.moveFocus) elsewhere.forceActiveFocus();"
                     " alertLoader.active = false } } }"),
                 qPrintable(host.lastError()));
        auto *field = host.find<QQuickItem>("composerField");
        auto *elsewhere = host.find<QQuickItem>("elsewhere");
        auto *loader = host.find<QQuickItem>("alertLoader");
        QVERIFY(field && elsewhere && loader);
        field->forceActiveFocus();
        QVERIFY(host.typeText("Draft"));
        QCOMPARE(input(), QString("Draft"));
        // Comes after "Draft" was typed, so in both cases the draft is in the field and just the
        // owner of the keyboard differs.
        if (!fieldFirst)
            elsewhere->forceActiveFocus();

        // An export's alert comes up while its save dialog still has the keyboard.
        QWindow dialog;
        // A plain second window is enough to play the save dialog. The alert is loaded while this
        // window is active, so the panel must remember who had the keyboard even though its own
        // window had lost it.
        if (behindADialog) {
            dialog.resize(100, 100);
            dialog.show();
            dialog.requestActivate();
            QTRY_COMPARE(QGuiApplication::focusWindow(), &dialog);
        }
        QObject *sheet = host.find<QObject>("pastedTextPreview");
        if (layer == "alert") {
            loader->setProperty("moveFocus", actionMovesIt);
            loader->setProperty("active", true);
        } else if (layer == "composer") {
            host.controller()->setShowPasteTooLargeAlert(true);
        } else {
            QVERIFY(host.click(TestSupport::findAll(host.panel(), "cardBody").value(0)));
            QTRY_VERIFY(sheet->property("opened").toBool());
        }
        // The dialog goes away once the alert is up, and the panel's window must be active again
        // before keys can be sent to it.
        if (behindADialog) {
            dialog.hide();
            host.window()->requestActivate();
            QTRY_COMPARE(QGuiApplication::focusWindow(), host.window());
        }
        QTRY_VERIFY(!field->hasActiveFocus() && !elsewhere->hasActiveFocus());
        // The letter must vanish: neither of the texts compared at the end contains an "x".
        QVERIFY(host.typeText("x")); // reaches nothing behind the layer
        if (layer == "sheet") {
            QVERIFY(host.click(sheet->findChild<QQuickItem *>("closeButton")));
            QTRY_VERIFY(!sheet->property("visible").toBool());
        } else {
            QVERIFY(host.pressKey(Qt::Key_Return)); // OK
            // Both checks apply to either kind of alert; the one that the row does not use was
            // closed from the start.
            QVERIFY(!loader->property("active").toBool());
            QVERIFY(!host.controller()->showPasteTooLargeAlert());
        }
        // Lets a delayed return of the keyboard happen before the focus is compared.
        TestSupport::processPendingEvents();
        QCOMPARE(field->hasActiveFocus(), typedIntoField);
        QCOMPARE(elsewhere->hasActiveFocus(), !typedIntoField);

        QVERIFY(host.typeText(" more"));
        // The closing proof is typed text, not just the focus flag: with the field as target it
        // reads "Draft more", otherwise the draft is unchanged and " more" is in the other text.
        QCOMPARE(input(), typedIntoField ? QString("Draft more") : QString("Draft"));
        QCOMPARE(elsewhere->property("text").toString(),
                 typedIntoField ? QString() : QString(" more"));
        QVERIFY(chat()->requests().isEmpty());
    }

    // The field is a line high: a press anywhere else in the box puts the caret at the end
    // of its text, so what is typed next goes there; a control in the box keeps its click.
    // The lists of waiting files and cards take a drag as a scroll, not a press.
    void aClickAnywhereInTheBoxTypesIntoTheField_data()
    {
        QTest::addColumn<QString>("target"); // an item of the panel, or empty for the box
        QTest::addColumn<QPointF>("at");     // in it, as parts of its size
        QTest::newRow("between the chips and the buttons") << QString() << QPointF(0.55, 0.8);
        QTest::newRow("left of the chips") << QString() << QPointF(0.008, 0.8);
        QTest::newRow("bottom edge") << QString() << QPointF(0.5, 0.97);
        QTest::newRow("below the line, in the field") << "composerField" << QPointF(0.9, 0.9);
        QTest::newRow("right edge of the field") << "composerField" << QPointF(0.995, 0.5);
        QTest::newRow("on the plus button") << "plusButton" << QPointF(0.5, 0.5);
        QTest::newRow("the file strip, right of its file")
            << "attachmentStrip" << QPointF(0.9, 0.5);
        QTest::newRow("on a file's remove button") << "removeAttachment" << QPointF(0.5, 0.5);
        // Just under the first of two cards, between them.
        QTest::newRow("between two cards") << "cardBody" << QPointF(0.5, 1.05);
    }
    void aClickAnywhereInTheBoxTypesIntoTheField()
    {
        QFETCH(QString, target);
        QFETCH(QPointF, at);
        TestSupport::ComposerPanelHost host;
        QVERIFY2(host.loadPanel(m_vm.get(), m_network.get(), m_main.get(), "y: 40; width: 640",
                                QSize(720, 500),
                                "TextEdit { objectName: 'elsewhere'; y: 450; width: 300 }"),
                 qPrintable(host.lastError()));
        // Files and cards are added just for the rows that aim at them, since they change the
        // panel's height and with it the place the other fractions point to.
        if (target == "attachmentStrip" || target == "removeAttachment")
            QVERIFY(uploadFile(png("red.png", QColor(200, 60, 60))));
        if (target == "cardBody") {
            m_vm->handlePastedText("first paste\n" + QString(300, 'a'));
            m_vm->handlePastedText("second paste\n" + QString(300, 'b'));
        }
        m_vm->setInputText("A fox");
        auto *field = host.find<QQuickItem>("composerField");
        auto *elsewhere = host.find<QQuickItem>("elsewhere");
        QTRY_COMPARE(field->property("text").toString(), QString("A fox"));
        // The keyboard starts in another text, so finding it in the field afterwards must be the
        // work of the click.
        elsewhere->forceActiveFocus();
        // The click point is computed from sizes and positions, so the layout must have come to
        // rest first.
        QVERIFY(host.waitForSettledScene());
        QQuickItem *item =
            target.isEmpty() ? host.panel() : TestSupport::findIn(host.panel(), target);
        QVERIFY(item);
        const QPointF local(item->width() * at.x(), item->height() * at.y());
        QVERIFY(host.clickAt(item, local));
        // For a control the test ends early: the click has to do the control's own work and must
        // not move the keyboard to the field.
        if (target == "plusButton") {
            QTRY_VERIFY(host.controller()->showPlusMenu());
            QVERIFY(!field->hasActiveFocus());
            return;
        }
        if (target == "removeAttachment") {
            QTRY_VERIFY(m_vm->composerAttachments()->attachments().isEmpty());
            QVERIFY(!field->hasActiveFocus());
            return;
        }
        QVERIFY(field->hasActiveFocus());
        // Typing at the end of "A fox" gives "A fox in a hat". Had the press put the caret inside
        // the text, the words would be split, so this checks the caret as well as the focus.
        QVERIFY(host.typeText(" in a hat"));
        QCOMPARE(input(), QString("A fox in a hat"));
        QCOMPARE(elsewhere->property("text").toString(), QString());
    }

    // The I-beam shows where a press puts the caret in the field: over the field and the
    // empty part of the box. Every control in the box keeps the arrow, a disabled one too.
    void theBoxShowsTheIBeamOnlyWhereTypingGoes()
    {
        TestSupport::ComposerPanelHost host;
        QVERIFY2(host.loadPanel(m_vm.get(), m_network.get(), m_main.get(), "y: 40; width: 640",
                                QSize(720, 500)),
                 qPrintable(host.lastError()));
        // The panel is filled with a file, a card and a chosen style, so that each target in the
        // table below exists and can be pointed at.
        QVERIFY(uploadFile(png("red.png", QColor(200, 60, 60))));
        m_vm->handlePastedText("first paste\n" + QString(300, 'a'));
        m_vm->setSelectedResponseStyles(QStringLiteral("Formal"));
        m_vm->setInputText("A fox");
        QTRY_COMPARE(host.find<QQuickItem>("composerField")->property("text").toString(),
                     QString("A fox"));
        struct Case {
            const char *target; // an item of the panel, or empty for the box
            QPointF at;         // in it, as parts of its size
            Qt::CursorShape shape;
        };
        // Returns an empty string when the cursor is right and a description otherwise, so a
        // failed comparison names the control, the place and both cursor shapes.
        const auto pointTo = [&](const Case &c) {
            QQuickItem *item =
                *c.target ? TestSupport::findIn(host.panel(), c.target) : host.panel();
            if (!item)
                return QStringLiteral("no %1").arg(c.target);
            if (!host.moveTo(item, QPointF(item->width() * c.at.x(), item->height() * c.at.y())))
                return QStringLiteral("cannot reach %1").arg(c.target);
            const Qt::CursorShape shown = host.window()->cursor().shape();
            return shown == c.shape ? QString()
                                    : QStringLiteral("%1 at %2,%3: cursor %4, not %5")
                                          .arg(c.target)
                                          .arg(c.at.x())
                                          .arg(c.at.y())
                                          .arg(shown)
                                          .arg(c.shape);
        };
        // The places are fractions of an item's size and may lie outside it: {-1, 0.5} on the
        // enhance button is one button width to the left of it, at half its height, which is empty
        // box.
        const QList<Case> cases = {
            {"", {0.5, 0.97}, Qt::IBeamCursor},
            {"enhanceButton", {-1, 0.5}, Qt::IBeamCursor}, // between the chips and the buttons
            {"composerField", {0.5, 0.5}, Qt::IBeamCursor},
            {"attachmentStrip", {0.9, 0.5}, Qt::IBeamCursor},
            {"plusButton", {0.5, 0.5}, Qt::ArrowCursor},
            {"webSearchChip", {0.5, 0.5}, Qt::ArrowCursor},
            {"styleChip", {0.3, 0.5}, Qt::ArrowCursor},
            {"clearStyle", {0.5, 0.5}, Qt::ArrowCursor},
            {"modelChip", {0.5, 0.5}, Qt::ArrowCursor},
            {"enhanceButton", {0.5, 0.5}, Qt::ArrowCursor},
            {"voiceButton", {0.5, 0.5}, Qt::ArrowCursor},
            {"sendButton", {0.5, 0.5}, Qt::ArrowCursor},
            {"attachmentPreview", {0.5, 0.5}, Qt::ArrowCursor},
            {"removeAttachment", {0.5, 0.5}, Qt::ArrowCursor},
            {"cardBody", {0.5, 0.5}, Qt::ArrowCursor},
            {"removeButton", {0.5, 0.5}, Qt::ArrowCursor},
        };
        // The window sets its cursor from the second move on: the first only brings the
        // pointer in.
        QVERIFY(host.moveTo(QPoint(1, 1)));
        for (const Case &c : cases)
            QCOMPARE(pointTo(c), QString());
        // Without text the wand takes no click; it is still a button.
        m_vm->setInputText(QString());
        // The cursor is checked once the wand has really switched off, since that happens after
        // the text has changed.
        QTRY_VERIFY(!host.find<QQuickItem>("enhanceButton")->property("enabled_").toBool());
        QCOMPARE(pointTo({"enhanceButton", {0.5, 0.5}, Qt::ArrowCursor}), QString());
    }

    // The panel grows with its text up to six lines and then scrolls, takes waiting files,
    // cards, the rewrite row and dictation, and follows its width, without a layout loop
    // (a binding loop is a warning, and a warning fails the test).
    void panelLaysOutEveryStateWithoutLoops()
    {
        // The panel sits on the window's bottom edge and takes its width from the root, so a
        // change of width or content sets the whole layout going. A binding loop in any of the
        // states below shows up as a warning.
        TestSupport::ComposerPanelHost host;
        QQuickItem *root =
            host.loadPanel(m_vm.get(), m_network.get(), m_main.get(),
                           "anchors.bottom: parent.bottom; width: parent.width", QSize(720, 600));
        QVERIFY2(root, qPrintable(host.lastError()));
        // This local hides the input() helper for the rest of the test: here the name means the
        // panel itself, whose height is being measured.
        auto *input = host.panel();
        auto *field = host.find<QQuickItem>("composerField");
        QVERIFY(input && field);
        const qreal empty = input->height();
        field->forceActiveFocus();
        qreal previous = empty;
        // Nine lines, each ended by Shift+Return, go well past the point where growth stops.
        // Within the loop the height may stay the same but must not shrink.
        for (int line = 0; line < 9; ++line) {
            host.typeText(QStringLiteral("line %1").arg(line));
            host.pressKey(Qt::Key_Return, Qt::ShiftModifier);
            QCoreApplication::processEvents();
            QTRY_VERIFY(input->height() >= previous);
            previous = input->height();
        }
        // The panel follows the field when the window lays out its next frame.
        QTRY_VERIFY(input->height() > empty);
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        // Taken after the cap has been reached, so it is the largest height the text can give. One
        // more line must leave it unchanged.
        const qreal six = input->height();
        host.typeText(QStringLiteral("one more line"));
        QTRY_COMPARE(input->height(), six); // the field scrolls now
        // A long line wraps at every width.
        host.typeText(QString(400, QLatin1Char('w')));
        // The widths go down and up by turns, so the long word has to wrap anew in both
        // directions. Setting the root's width is enough because the panel is bound to it.
        for (const int width : {320, 900, 480, 720}) {
            root->setWidth(width);
            QTRY_COMPARE(input->width(), qreal(width));
        }
        QVERIFY(uploadFile(png("red.png", QColor(200, 60, 60))));
        m_vm->handlePastedText(QString(40, 'w') + QString(120, '\n'));
        m_vm->setIsEnhancingPrompt(true);
        // Grabbing the window makes it render, so the busy state is really laid out and drawn
        // before it is switched off again.
        QVERIFY(!host.window()->grabWindow().isNull()); // a frame drawn with the busy wand
        m_vm->setIsEnhancingPrompt(false);
        m_vm->setInputText(QString());
        QTRY_COMPARE(field->property("text").toString(), QString());
        // The text is gone, so what still keeps the panel higher than at the start is the file and
        // the card.
        QTRY_VERIFY(input->height() > empty); // the waiting file and the card
    }

    // The menus by real clicks at the bottom of a window: their own button closes them, Escape
    // closes the innermost, and the style submenu stays inside the window with its choice
    // marked.
    void menusCloseByTheirButtonAndEscapeAndStayInside()
    {
        TestSupport::ComposerPanelHost host;
        QQuickItem *root = host.loadPanel(m_vm.get(), m_network.get(), m_main.get(),
                                          "y: 250; width: 640", QSize(720, 400));
        QVERIFY2(root, qPrintable(host.lastError()));
        auto *composer = host.controller();
        QVERIFY(composer);
        // Searches the whole window because the menus are not inside the panel's own item, and
        // keeps a visible match, since a closed menu may leave hidden items of the same name.
        const auto shown = [&](const char *name) {
            QQuickItem *item = nullptr;
            for (QQuickItem *i : TestSupport::findAll(host.window()->contentItem(), name))
                item = i->isVisible() ? i : item;
            return item;
        };

        // Its own button closes the plus menu, and it stays closed.
        host.click(host.find<QQuickItem>("plusButton"));
        QTRY_VERIFY(composer->showPlusMenu());
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        host.click(host.find<QQuickItem>("plusButton"));
        QTRY_VERIFY(!composer->showPlusMenu());
        // One press on the button can close an open menu as a press outside it and open it again
        // as a click. Handling the pending events before the second check would bring such a
        // reopening to light.
        TestSupport::processPendingEvents();
        QVERIFY(!composer->showPlusMenu());

        // The style submenu: all five styles inside the window, the current one marked.
        m_vm->setSelectedResponseStyles(QStringLiteral("Formal"));
        host.click(host.find<QQuickItem>("plusButton"));
        QTRY_VERIFY(shown("responseStyleRow"));
        host.click(shown("responseStyleRow"));
        QTRY_VERIFY(composer->showStyleMenu());
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        const QRectF window(QPointF(0, 0), QSizeF(host.window()->size()));
        for (const QString &style : ComposerController::responseStyles()) {
            QQuickItem *styleRow = shown(qPrintable("styleRow_" + style));
            QVERIFY2(styleRow, qPrintable(style));
            // The row's corners are converted to window coordinates, as a submenu near the bottom
            // edge could be open and yet partly cut off. contains() demands that the whole
            // rectangle fits.
            const QRectF area =
                styleRow->mapRectToScene(QRectF(0, 0, styleRow->width(), styleRow->height()));
            QVERIFY2(window.contains(area), qPrintable(style));
            // The fill alone shows the current style: no check mark.
            QVERIFY(!TestSupport::findIn(styleRow, "selectedMark"));
            if (style == QLatin1String("Formal")) {
                QQuickItem *fill = TestSupport::findIn(styleRow, "rowFill");
                QVERIFY(fill);
                QVERIFY(fill->property("color").value<QColor>().alpha() > 0);
            }
        }
        TestSupport::saveScreenshot(host.window(), "composer_style_menu");
        // Its own row closes the submenu; Escape then closes the plus menu.
        host.click(shown("responseStyleRow"));
        QTRY_VERIFY(!composer->showStyleMenu());
        TestSupport::processPendingEvents();
        QVERIFY(!composer->showStyleMenu());
        // Closing the submenu by its row must leave its parent open; otherwise the Escape below
        // would have nothing to close.
        QVERIFY(composer->showPlusMenu());
        // Puts the keyboard in the field, so Escape is tried where a user who is typing would
        // press it.
        host.find<QQuickItem>("composerField")->forceActiveFocus();
        host.pressKey(Qt::Key_Escape);
        QTRY_VERIFY(!composer->showPlusMenu());

        // The model menu: its chip closes it, and so does Escape.
        host.click(host.find<QQuickItem>("modelChip"));
        QTRY_VERIFY(composer->showModelMenu());
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        host.click(host.find<QQuickItem>("modelChip"));
        QTRY_VERIFY(!composer->showModelMenu());
        TestSupport::processPendingEvents();
        QVERIFY(!composer->showModelMenu());
        host.click(host.find<QQuickItem>("modelChip"));
        QTRY_VERIFY(composer->showModelMenu());
        host.find<QQuickItem>("composerField")->forceActiveFocus();
        host.pressKey(Qt::Key_Escape);
        QTRY_VERIFY(!composer->showModelMenu());
    }

    void menuRowFillsShowInBothAppearances_data()
    {
        QTest::addColumn<QString>("row");
        // Each value is the QML of one selected row, and the test pastes it into a small scene.
        // The name of the table row is also used in the screenshot's file name.
        QTest::newRow("model row")
            << "ModelMenuRow { isSelected: true;"
               " model: ({ id: 'm', displayName: 'Model', summary: 'Fast' }) }";
        QTest::newRow("style row")
            << "SelectableMenuRow { isSelected: true; icon: 'pen'; title: 'Formal' }";
    }

    // The fill of the current model or style stands out from the menu's surface in either
    // appearance, as drawn (white at 0.1 once vanished on the light surface).
    void menuRowFillsShowInBothAppearances()
    {
        QFETCH(QString, row);
        ColorResource *colors = ColorResource::instance();
        const AppearanceMode::Value before = colors->appearanceMode();
        // The colour resource is shared by the whole test program. A failing QVERIFY leaves the
        // function early, and the guard puts the appearance back on that path too.
        const auto restore = qScopeGuard([&] { colors->setAppearanceMode(before); });
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText(
            "import QtQuick\nimport Lanternfox\n"
            "Rectangle { color: ColorResource.ivoryMedium\n"
            "  Item { objectName: 'holder'; x: 20; y: 20; width: 274; height: 52\n  " +
                row + " }\n}\n",
            QSize(320, 100));
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *holder = host.find<QQuickItem>("holder");
        // The row is the holder's first child. Its width is set by hand because no menu is there
        // to stretch it.
        QQuickItem *menuRow = holder->childItems().value(0);
        QVERIFY(menuRow);
        menuRow->setWidth(holder->width());
        QQuickItem *fill = TestSupport::findIn(menuRow, "rowFill");
        QVERIFY(fill);
        for (const auto mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            colors->setAppearanceMode(mode);
            const QColor surface = ColorResource::value(ColorResource::IvoryMedium, mode);
            // Once the colour change has run its course.
            QVERIFY(TestSupport::waitForStillPicture(host.window()));
            // The grabbed picture is measured in device pixels, so positions in the scene are
            // multiplied by the pixel ratio: a point at 157,23 is read at 314,46 on a display with
            // ratio 2.
            const QImage picture = host.window()->grabWindow();
            const qreal dpr = picture.devicePixelRatio();
            TestSupport::saveScreenshot(
                host.window(),
                QStringLiteral("composer_%1_selected_%2")
                    .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'),
                         mode == AppearanceMode::Light ? "light" : "dark"));
            // Above the row's text and clear of its rounded corners, and beside the row.
            const QPointF inside = menuRow->mapToScene(QPointF(menuRow->width() / 2, 3));
            const QColor drawn = picture.pixelColor((inside * dpr).toPoint());
            // The holder starts at 20,20, so the point 5,5 is bare background. Comparing it with
            // the expected surface first makes sure that the picture shows the right appearance
            // before the contrast is worked out.
            const QColor around = picture.pixelColor(QPoint(5, 5) * dpr);
            QCOMPARE(around.rgb(), surface.rgb());
            const double ratio = TestSupport::contrast(drawn, surface);
            // A ratio of 1 would mean that the fill cannot be told from the surface. The number is
            // printed on failure to show how far off it is.
            QVERIFY2(ratio >= 1.15,
                     qPrintable(QStringLiteral("%1 in %2")
                                    .arg(ratio)
                                    .arg(mode == AppearanceMode::Light ? "light" : "dark")));
        }
    }

    // The voice button starts a dictation: the field is disabled, the listening row replaces
    // the control row and the transcript fills the field; stopping gives the field back.
    void panelListensWhileDictating()
    {
        ScriptedSpeechRecognizer *recognizer = nullptr;
        // The view model creates its speech service while it is being built, so the factory has to
        // be set before that. The new view model fills in the recognizer pointer through it, and
        // the factory is cleared again right afterwards.
        SpeechRecognitionService::setBackendFactory(TestSupport::scriptedSpeech(recognizer));
        // Microphone permission is answered by a script instead of the system. It is shared by the
        // whole program, so the test takes it out again at the end.
        MediaPermissionProvider::setShared(std::make_shared<ScriptedMediaPermissionProvider>());
        // The controller holds a plain pointer to the view model that is about to be replaced, so
        // it has to let go of it first.
        m_composer->setViewModel(nullptr);
        ChatViewModel::Options options;
        options.socketURL = m_server->webSocketBase().toString() + "/prod/";
        m_vm = std::make_unique<ChatViewModel>(options);
        SpeechRecognitionService::setBackendFactory({});
        QVERIFY(recognizer);

        TestSupport::ComposerPanelHost host;
        QQuickItem *root = host.loadPanel(m_vm.get(), m_network.get(), m_main.get(),
                                          "y: 40; width: 640", QSize(720, 200));
        QVERIFY2(root, qPrintable(host.lastError()));
        auto *field = host.find<QQuickItem>("composerField");
        QVERIFY(field->isEnabled());
        QVERIFY(!host.find<QQuickItem>("listeningRow")->isVisible());

        host.click(host.find<QQuickItem>("voiceButton"));
        QTRY_VERIFY(m_vm->isRecording());
        QTRY_VERIFY(!field->isEnabled());
        QVERIFY(host.find<QQuickItem>("listeningRow")->isVisible());
        QVERIFY(!host.find<QQuickItem>("controlRow")->isVisible());
        // The token ties the transcript to the dictation now running, so it can be read just after
        // recording has begun.
        recognizer->sendPartial(recognizer->lastToken(), "Dictated words");
        QTRY_COMPARE(field->property("text").toString(), QString("Dictated words"));
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        // The stop button ends 12 inside the panel's edge, as the control row's buttons do.
        QQuickItem *stop = host.find<QQuickItem>("stopListening");
        // Compares right edges in the panel's coordinates: with a panel 640 wide the button must
        // end at 628.
        QCOMPARE(stop->mapToItem(host.panel(), QPointF(stop->width(), 0)).x(),
                 host.panel()->width() - 12);
        ColorResource *colors = ColorResource::instance();
        const AppearanceMode::Value before = colors->appearanceMode();
        TestSupport::saveLightAndDark(host.window(), "composer_listening", [colors](bool dark) {
            colors->setAppearanceMode(dark ? AppearanceMode::Dark : AppearanceMode::Light);
        });
        // saveLightAndDark() switched the shared colours through the callback, so the earlier
        // appearance is put back here.
        colors->setAppearanceMode(before);
        // Bars 2 wide with radius 1, however wide the row: the free width stays around them.
        const QList<QQuickItem *> bars = TestSupport::findAll(root, "waveformBar");
        QCOMPARE(bars.size(), 56);
        // The width is waited for because the row's layout settles after it is shown. The radius
        // is half the width, which gives the bars round ends.
        for (QQuickItem *bar : bars) {
            QTRY_COMPARE(bar->width(), 2.0);
            QCOMPARE(bar->property("radius").toReal(), 1.0);
        }

        host.click(host.find<QQuickItem>("stopListening"));
        QTRY_VERIFY(!m_vm->isRecording());
        QTRY_VERIFY(field->isEnabled());
        QVERIFY(host.find<QQuickItem>("controlRow")->isVisible());
        QCOMPARE(input(), QString("Dictated words"));
        MediaPermissionProvider::setShared(nullptr);
    }

    // A 16 KB paste: its card is cut, and "Text Trimmed" shows as the application's alert,
    // which Return dismisses; the warning-free run is the test's own check (any warning fails).
    void aLongPasteShowsTheAppAlertAndReturnDismissesIt()
    {
        TestSupport::QmlTestHost host;
        // The three objects are handed over as properties of the root, and the panel binds to
        // them, so this panel works on the same view model as the rest of the fixture.
        QQuickItem *root = host.loadText(
            "import QtQuick\nimport Lanternfox\n"
            "Item { property var vm; property var net; property var main\n"
            "  ComposerPanel { objectName: 'panel'; y: 300; width: 640;"
            " viewModel: parent.vm; networkChecker: parent.net; mainViewModel: parent.main }\n}\n",
            QSize(720, 620),
            {{"vm", QVariant::fromValue<QObject *>(m_vm.get())},
             {"net", QVariant::fromValue<QObject *>(m_network.get())},
             {"main", QVariant::fromValue<QObject *>(m_main.get())}});
        QVERIFY2(root, qPrintable(host.lastError()));
        // The alert is found through the object tree because it is a popup and not a visual child
        // of the panel. It exists from the start and is opened and closed, so one pointer serves
        // both rounds.
        QObject *alert = root->findChild<QObject *>("textTrimmedAlert");
        QVERIFY(alert);
        // The second round shows that an alert closed by a key can open again and that the
        // keyboard is back in working order.
        for (int round = 0; round < 2; ++round) {
            auto *field = host.find<QQuickItem>("composerField");
            field->forceActiveFocus();
            QTRY_VERIFY(field->hasActiveFocus());
            // 16 * 1024 = 16384 characters; the card keeps 10000 and the alert reports the other
            // 6384.
            QGuiApplication::clipboard()->setText(QString(16 * 1024, QLatin1Char('p')));
            host.pressKey(Qt::Key_V, Qt::ControlModifier);
            QTRY_COMPARE(m_vm->pastedTextAttachments().size(), round + 1);
            QCOMPARE(m_vm->pastedTextAttachments().last().content.size(), 10000);
            QTRY_VERIFY(alert->property("opened").toBool());
            QQuickItem *card = alert->findChild<QQuickItem *>("alertCard");
            QVERIFY(card && card->isVisible());
            QVERIFY(alert->findChild<QQuickItem *>("alertOkButton"));
            QCOMPARE(alert->findChild<QQuickItem *>("alertTitle")->property("text").toString(),
                     QString("Text Trimmed"));
            QCOMPARE(alert->findChild<QQuickItem *>("alertMessage")->property("text").toString(),
                     QString("Pasted text exceeded the 10,000 character limit. 6,384 characters "
                             "were discarded."));
            if (round == 0)
                TestSupport::saveScreenshot(host.window(), "composer_text_trimmed_alert");
            host.pressKey(Qt::Key_Return);
            QTRY_VERIFY(!limitAlert().isValid());
            QTRY_VERIFY(!alert->property("visible").toBool());
            // Return went to the alert, not to the composer: nothing was sent.
            QVERIFY(m_vm->messages().isEmpty());
        }
    }

    // Every way a paste raises "Text Trimmed": the alert has the keyboard, so Return and
    // Escape close it, and then the field has it, so what is typed next lands in the draft
    // (an inline paste gives the field the keyboard even from another text).
    void textTrimmedAnswersItsKeysAndTheFieldTypesAfter_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<int>("cardsBefore");
        QTest::addColumn<bool>("fromElsewhere"); // another text has the keyboard at the paste
        QTest::addColumn<QString>("paste");
        QTest::addColumn<QString>("message");
        // "Draft" takes 5 of the 20 characters the panel allows in this test, so 15 of the 30
        // pasted go in and 15 are left out.
        const QString limited(
            "The message input is limited to 20 characters. 15 characters were not pasted.");
        const QString cut("Pasted text exceeded the 10,000 character limit. 6,384 characters were "
                          "discarded.");
        // Adds the five cases once for each key. The test reads the key from the end of the row's
        // name, so a new row must end in "Return" or "Escape"; any other ending would be run as
        // Escape.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            const char *name = key == Qt::Key_Return ? "Return" : "Escape";
            QTest::addRow("inline past the room, %s", name)
                << "Draft" << 0 << false << QString(30, 'p') << limited;
            QTest::addRow("inline past the room from another text, %s", name)
                << "Draft" << 0 << true << QString(30, 'p') << limited;
            QTest::addRow("into a full composer, %s", name)
                << QString(20, 'a') << 0 << false << "more"
                << "The message input has reached its 20 character limit. Remove some text "
                   "before pasting more.";
            QTest::addRow("a card cut, %s", name)
                << "Draft" << 0 << false << QString(16 * 1024, 'p') << cut;
            // The cast is needed because Qt Test expects the value to have exactly the type
            // declared for the column.
            QTest::addRow("a card too many, %s", name)
                << "Draft" << int(ComposerAttachmentsModel::maxPastedTexts) << false
                << QString(4000, 'p')
                << "You can attach up to 3 pasted texts. Remove one before pasting another.";
        }
    }
    void textTrimmedAnswersItsKeysAndTheFieldTypesAfter()
    {
        QFETCH(QString, draft);
        QFETCH(int, cardsBefore);
        QFETCH(bool, fromElsewhere);
        QFETCH(QString, paste);
        QFETCH(QString, message);
        const Qt::Key key =
            QString(QTest::currentDataTag()).endsWith("Return") ? Qt::Key_Return : Qt::Key_Escape;
        // Cards and draft are set on the view model before the panel loads, so the panel starts in
        // the state the row describes.
        for (int i = 0; i < cardsBefore; ++i)
            m_vm->handlePastedText(QString(2000, 'c'));
        QTRY_COMPARE(m_vm->pastedTextAttachments().size(), cardsBefore);
        m_vm->setComposerText(draft);
        TestSupport::ComposerPanelHost host;
        QVERIFY2(host.loadPanel(m_vm.get(), m_network.get(), m_main.get(),
                                "y: 290; width: 640; maxInputCharacters: 20", QSize(720, 620),
                                "TextEdit { objectName: 'elsewhere'; width: 300 }"),
                 qPrintable(host.lastError()));
        auto *field = host.find<QQuickItem>("composerField");
        auto *elsewhere = host.find<QQuickItem>("elsewhere");
        QObject *alert = host.find<QObject>("textTrimmedAlert");
        QVERIFY(field && elsewhere && alert);
        // Puts the caret at the end of the draft. A paste that becomes a card does not touch the
        // field, so for those rows the later wait for the caret depends on this.
        field->setProperty("cursorPosition", draft.size());
        (fromElsewhere ? elsewhere : field)->forceActiveFocus();

        QGuiApplication::clipboard()->setText(paste);
        QVERIFY(host.pressKey(Qt::Key_V, Qt::ControlModifier));
        QTRY_VERIFY(alert->property("opened").toBool());
        QCOMPARE(alert->findChild<QQuickItem *>("alertMessage")->property("text").toString(),
                 message);
        auto *card = alert->findChild<QQuickItem *>("appAlert");
        // The alert can be open before it has the keyboard, and a key sent in between would not be
        // its to answer.
        QTRY_VERIFY(card && card->hasActiveFocus());
        // The text after the paste, against which the typing is checked: the draft plus 15
        // characters for a cut inline paste, the draft unchanged for the card rows.
        const QString shown = input();

        QVERIFY(host.pressKey(key));
        QTRY_VERIFY(!alert->property("visible").toBool());
        QVERIFY(!limitAlert().isValid());
        QVERIFY(field->hasActiveFocus());
        // Once the caret is at the end (an inline paste moves it there after a moment), the
        // last letter goes and one comes in its place.
        QTRY_COMPARE(field->property("cursorPosition").toInt(), shown.size());
        // Some rows end with 20 of 20 characters, where a letter would be swallowed. Removing one
        // first makes room, so the same steps work for all rows: 20, then 19, then 20 again.
        QVERIFY(host.pressKey(Qt::Key_Backspace));
        QVERIFY(host.typeText("!"));
        QCOMPARE(input(), shown.chopped(1) + "!");
        QCOMPARE(elsewhere->property("text").toString(), QString());
        QVERIFY(chat()->requests().isEmpty());
    }

    // The composer's alerts are the application's alert: the same card, with a second button
    // that only dismisses when one is given; OK, Return and Enter accept and dismiss, Escape
    // accepts as OK does on a one-button alert and only dismisses on a two-button one.
    void composerAlertsAreTheAppAlert_data()
    {
        QTest::addColumn<QString>("rejectText");
        QTest::addColumn<QString>("answer"); // a key, or the button clicked
        QTest::addColumn<bool>("accepts");
        // Escape is the one key whose meaning depends on the number of buttons: with just OK there
        // is nothing to cancel, so it accepts; with a second button it stands for that one.
        QTest::newRow("one button, OK") << ""
                                        << "ok" << true;
        QTest::newRow("one button, Return") << ""
                                            << "return" << true;
        QTest::newRow("one button, Enter") << ""
                                           << "enter" << true;
        QTest::newRow("one button, Escape") << ""
                                            << "escape" << true;
        QTest::newRow("two buttons, Open Settings") << "Cancel"
                                                    << "ok" << true;
        QTest::newRow("two buttons, Cancel") << "Cancel"
                                             << "other" << false;
        QTest::newRow("two buttons, Return") << "Cancel"
                                             << "return" << true;
        QTest::newRow("two buttons, Enter") << "Cancel"
                                            << "enter" << true;
        QTest::newRow("two buttons, Escape") << "Cancel"
                                             << "escape" << false;
    }
    void composerAlertsAreTheAppAlert()
    {
        QFETCH(QString, rejectText);
        QFETCH(QString, answer);
        QFETCH(bool, accepts);
        const bool two = !rejectText.isEmpty();
        TestSupport::QmlTestHost host;
        // The small scene counts both signals. The alert is closed by its owner, which sets shown
        // to false on dismissal, so a dismissal that was not reported would leave it open.
        QVERIFY2(
            host.loadText("import QtQuick\nimport Lanternfox\n"
                          "Item { id: root; property int accepted: 0; property int dismissed: 0\n"
                          "  property string rejectText\n"
                          "  ComposerAlert { id: alert; objectName: 'alert'; shown: true;"
                          " title: 'Permission Required'; message: 'Allow the microphone.';"
                          " acceptText: root.rejectText ? 'Open Settings' : 'OK';"
                          " rejectText: root.rejectText\n"
                          "    onAccepted: root.accepted++\n"
                          "    onDismissed: { root.dismissed++; alert.shown = false } } }\n",
                          QSize(720, 620), {{"rejectText", rejectText}}),
            qPrintable(host.lastError()));
        QObject *alert = host.find<QObject>("alert");
        QVERIFY(host.waitForPopupPlaced(alert));
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        // The rows answered by the first button come up once with one button and once with two,
        // which gives one screenshot of each form.
        if (answer == "ok")
            TestSupport::saveScreenshot(host.window(), two ? "composer_alert_two_buttons"
                                                           : "composer_alert_one_button");
        auto *view = alert->findChild<QQuickItem *>("appAlert");
        QVERIFY(view);
        // The QML engine adds a suffix of its own to a component's class name, so the beginning is
        // compared and not the whole name.
        QVERIFY2(QString(view->metaObject()->className()).startsWith("AppAlertView"),
                 view->metaObject()->className());
        QTRY_VERIFY(view->hasActiveFocus());
        const auto textOf = [view](const char *name) {
            return view->findChild<QQuickItem *>(name)->property("text").toString();
        };
        QCOMPARE(textOf("alertTitle"), QString("Permission Required"));
        QCOMPARE(textOf("alertMessage"), QString("Allow the microphone."));
        auto *ok = view->findChild<QQuickItem *>("alertOkButton");
        auto *other = view->findChild<QQuickItem *>("alertOtherButton");
        QVERIFY(ok && other);
        // The second button exists in both forms and is merely hidden when it has no text.
        QCOMPARE(other->isVisible(), two);
        QQuickItem *root = host.root();
        if (answer == "ok")
            QVERIFY(host.click(ok));
        else if (answer == "other")
            QVERIFY(host.click(other));
        else
            QVERIFY(host.pressKey(answer == "return"  ? Qt::Key_Return
                                  : answer == "enter" ? Qt::Key_Enter
                                                      : Qt::Key_Escape));
        QTRY_VERIFY(!alert->property("visible").toBool());
        // Accepting also dismisses, so the dismissed count is 1 in each row and the accepted count
        // alone tells the answers apart. Exact numbers also catch a signal sent twice.
        QCOMPARE(root->property("accepted").toInt(), accepts ? 1 : 0);
        QCOMPARE(root->property("dismissed").toInt(), 1);
    }

    void panelCardsOpenThePreviewAndRemoveOnlyTheirOwnText()
    {
        m_vm->handlePastedText("first paste\n" + QString(300, 'a'));
        m_vm->handlePastedText("second paste\n" + QString(300, 'b'));
        QTRY_COMPARE(m_vm->pastedTextAttachments().size(), 2);
        // Kept for comparison: the preview must leave this list as it is, and removing the first
        // card must leave exactly its second entry.
        const QList<PastedTextAttachment> before = m_vm->pastedTextAttachments();

        TestSupport::ComposerPanelHost host;
        QQuickItem *root = host.loadPanel(m_vm.get(), m_network.get(), m_main.get(),
                                          "y: 300; width: 640", QSize(720, 620));
        QVERIFY2(root, qPrintable(host.lastError()));
        auto *composer = host.controller();
        auto *list = host.find<QQuickItem>("pastedTextCards");
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->property("count").toInt(), 2);
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        TestSupport::saveScreenshot(host.window(), "composer_with_pasted_cards");

        // The second card: its body opens the preview of its own text.
        QList<QQuickItem *> bodies = TestSupport::findAll(list, "cardBody");
        // Gives the field the keyboard first, so that its return after the preview closes can be
        // checked.
        host.find<QQuickItem>("composerField")->forceActiveFocus();
        QVERIFY(host.find<QQuickItem>("composerField")->hasActiveFocus());
        QCOMPARE(bodies.size(), 2);
        // The order in which the cards are found need not be their order on screen, so they are
        // sorted by height in the window: index 1 is the lower card.
        std::sort(bodies.begin(), bodies.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({}).y() < b->mapToScene({}).y();
        });
        host.click(bodies.at(1));
        // The controller publishes the chosen card as a map with its id as text, which is turned
        // back into a QUuid for the comparison.
        QCOMPARE(
            QUuid::fromString(composer->selectedPastedAttachment().toMap().value("id").toString()),
            before.at(1).id);
        QObject *sheet = root->findChild<QObject *>("pastedTextPreview");
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        // Keys go to the sheet, not to the field behind it.
        host.typeText("typed");
        QCOMPARE(input(), QString());
        QQuickItem *area = sheet->findChild<QQuickItem *>("pastedTextArea");
        QVERIFY(area);
        QCOMPARE(area->property("text").toString(), before.at(1).content);
        TestSupport::saveScreenshot(host.window(), "composer_pasted_text_preview");

        host.click(sheet->findChild<QQuickItem *>("closeButton"));
        // The selection is cleared by the click itself, while the sheet may take a moment to
        // disappear, so that check waits.
        QVERIFY(!composer->selectedPastedAttachment().isValid());
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(m_vm->pastedTextAttachments(), before);
        QTRY_VERIFY(host.find<QQuickItem>("composerField")->hasActiveFocus());

        // The first card's remove button takes only that text away and opens nothing.
        const QList<QQuickItem *> removeButtons = TestSupport::findAll(list, "removeButton");
        // Finds the topmost button by position, as with the cards, because the order of the search
        // result is not relied on.
        QQuickItem *remove = nullptr;
        for (QQuickItem *item : removeButtons) {
            if (!remove || item->mapToScene({}).y() < remove->mapToScene({}).y())
                remove = item;
        }
        host.click(remove);
        QTRY_COMPARE(m_vm->pastedTextAttachments().size(), 1);
        // The remaining text must be the second paste. The selection and the sheet are checked as
        // well because the button sits on a card that opens on a click, and the click must not
        // count for both.
        QCOMPARE(m_vm->pastedTextAttachments().first(), before.at(1));
        QVERIFY(!composer->selectedPastedAttachment().isValid());
        QVERIFY(!sheet->property("visible").toBool());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc file has to be included after
// the class, as is done below.
LANTERNFOX_TEST_MAIN(TestComposerController)
#include "tst_ComposerController.moc"
#include <QUuid>
#include <algorithm>
#include <functional>
