/*
 * Turns key presses, pastes, picked files and button clicks into calls on the attached
 * ComposerHost, and keeps the flags the input panel binds to. Text reaches it from the field
 * through textEdited(), from the session through refreshFromSession(), or from a paste through
 * insertInline(); all three end in setDerived(), which updates the count and the has-text flag.
 * Return and the send button meet in sendStep(), whose checks come before attemptSendMessage()
 * hands over to the session. Files pass checkChosenFile() before an upload starts. The session is
 * held weakly and may be absent, so the methods test it before use.
 */
#include "ComposerController.h"

#include "backend/NetowrkChecker.h"
#include "backend/RemoteConfigurationService.h"
#include "composer/PdfPageCounter.h"
#include "composer/VoiceInputPermissions.h"
#include "core/Graphemes.h"
#include "core/ModelConfigurations.h"
#include "core/PastedTextConfiguration.h"
#include "core/Publish.h"
#include "platform/NotificationCenter.h"
#include "platform/OpenFileDialogService.h"
#include "projectlist/ProjectViewModel.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLocale>
#include <QMimeData>
#include <QTimer>

namespace {

// Keys that still work when the text is at the cap.
bool passesCap(int key)
{
    // Shift+Return is not listed, so at the cap a line break is swallowed just like a typed
    // letter. Plain Return is handled by handleKey() before this list is consulted.
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

} // namespace

// The permissions object is a child of the controller, so Qt deletes it along with its parent.
ComposerController::ComposerController(QObject *parent)
    : QObject(parent), m_permissions(new VoiceInputPermissions(this))
{
    // A send held back for the data retention alert comes in here, straight at
    // attemptSendMessage(), so the acknowledgement test in sendStep() is not run a second time.
    NotificationCenter::defaultCenter().addObserver(
        Notifications::triggerPendingMessage, this,
        [this](const Notification &) { attemptSendMessage(); });
    RemoteConfigurationService &remote = RemoteConfigurationService::shared();
    connect(&remote, &RemoteConfigurationService::modelConfigChanged, this,
            &ComposerController::modelsChanged);
    // Two signals, because contextTooltip also depends on contextMessageLimit() but is announced
    // by tooltipsChanged, not by configurationChanged.
    connect(&remote, &RemoteConfigurationService::applicationConfigChanged, this, [this] {
        emit configurationChanged();
        emit tooltipsChanged();
    });
}

ComposerController::~ComposerController() = default;

void ComposerController::setViewModel(ComposerHost *viewModel)
{
    if (m_viewModel == viewModel)
        return;
    // Disconnects by stored handle, so only the connections made here are cut and others on the
    // same session stay. Without this, the former session would go on triggering refreshes and
    // signals for a session no longer shown.
    for (const QMetaObject::Connection &connection : std::as_const(m_sessionConnections))
        disconnect(connection);
    m_sessionConnections.clear();
    m_viewModel = viewModel;
    if (viewModel) {
        // Attachment and card changes are forwarded signal to signal: localHasContent() reads both
        // lists afresh on every call, so there is no stored value to update, only a change to
        // announce.
        m_sessionConnections << connect(viewModel, &ComposerHost::inputTextVersionChanged, this,
                                        &ComposerController::refreshFromSession)
                             << connect(viewModel, &ComposerHost::attachmentsChanged, this,
                                        &ComposerController::localHasContentChanged)
                             << connect(viewModel, &ComposerHost::pastedTextAttachmentsChanged,
                                        this, &ComposerController::localHasContentChanged)
                             << connect(viewModel, &ComposerHost::webSearchEnabledChanged, this,
                                        &ComposerController::tooltipsChanged)
                             << connect(viewModel, &ComposerHost::contextEnabledChanged, this,
                                        &ComposerController::tooltipsChanged);
    }
    // Runs after m_viewModel is assigned, since it reads the text through it. With no session the
    // text is empty and the count goes to 0.
    refreshFromSession();
    emit viewModelChanged();
    // Sent unconditionally because setDerived() can miss this change: by the time it compares,
    // m_viewModel is already the new session. If the old one held a card but no text and the new
    // one is empty, it sees false before and false after and stays silent.
    emit localHasContentChanged();
    emit tooltipsChanged();
}

MainViewModel *ComposerController::mainViewModel() const
{
    // The weak pointer also turns null when a model set earlier is destroyed, so the shared one
    // takes over then too.
    return m_mainViewModel ? m_mainViewModel.data() : &MainViewModel::shared();
}

void ComposerController::setMainViewModel(MainViewModel *mainViewModel)
{
    publish(m_mainViewModel, mainViewModel, this, &ComposerController::mainViewModelChanged);
}

void ComposerController::setNetworkChecker(NetowrkChecker *checker)
{
    publish(m_networkChecker, checker, this, &ComposerController::networkCheckerChanged);
}

void ComposerController::setMaxInputCharacters(int max)
{
    if (!publish(m_maxInputCharacters, max, this, &ComposerController::maxInputCharactersChanged))
        return;
    // showCounter is computed from the cap as well as the count and has inputCharCountChanged as
    // its notify signal, so a new cap must send it even though the count is the same.
    emit inputCharCountChanged();
}

void ComposerController::setMaxAttachmentCount(int max)
{
    publish(m_maxAttachmentCount, max, this, &ComposerController::maxAttachmentCountChanged);
}

bool ComposerController::localHasContent() const
{
    if (m_inputHasText)
        return true;
    if (!m_viewModel)
        return false;
    // A file still uploading is in this list too and counts as content; it is the upload check in
    // sendStep() that keeps Return and the send button from acting meanwhile.
    return !m_viewModel->composerAttachments()->attachments().isEmpty() ||
           !m_viewModel->composerAttachments()->pastedTextAttachments().isEmpty();
}

void ComposerController::setShowNoInternetAlert(bool show)
{
    publish(m_showNoInternetAlert, show, this, &ComposerController::showNoInternetAlertChanged);
}

void ComposerController::setShowPasteTooLargeAlert(bool show)
{
    publish(m_showPasteTooLargeAlert, show, this,
            &ComposerController::showPasteTooLargeAlertChanged);
}

// Produces setters that stay silent when nothing changes and otherwise emit the one signal shared
// by the menu flags, so a view re-reads every menu property when any one of them changes.
#define MENU_SETTER(Name, member)                                                                  \
    void ComposerController::Name(bool show)                                                       \
    {                                                                                              \
        if (member == show)                                                                        \
            return;                                                                                \
        member = show;                                                                             \
        emit menusChanged();                                                                       \
    }
MENU_SETTER(setShowProjectMenu, m_showProjectMenu)
MENU_SETTER(setShowStyleMenu, m_showStyleMenu)
MENU_SETTER(setShowModelMenu, m_showModelMenu)
#undef MENU_SETTER

// The project and style menus open from the plus menu's rows and close with it: the rows are
// made with the menu, so a submenu left open would have no row to come from.
void ComposerController::setShowPlusMenu(bool show)
{
    if (m_showPlusMenu == show)
        return;
    m_showPlusMenu = show;
    if (!show) {
        // Cleared directly instead of through their setters, so that closing a menu together with
        // its submenu sends one menusChanged, with all flags already in their final state.
        m_showProjectMenu = false;
        m_showStyleMenu = false;
    }
    emit menusChanged();
}

void ComposerController::setSelectedPastedAttachment(const QVariant &card)
{
    // Any null value is stored as an invalid QVariant, which QML reads as undefined, so the view
    // has a single "no card" value to test. The signal goes out on every assignment, also of an
    // equal card.
    m_selectedPastedAttachment = card.isNull() ? QVariant() : card;
    emit selectedPastedAttachmentChanged();
}

QStringList ComposerController::responseStyles()
{
    return {QStringLiteral("Normal"), QStringLiteral("Learning"), QStringLiteral("Concise"),
            QStringLiteral("Explanatory"), QStringLiteral("Formal")};
}

QVariantList ComposerController::enabledModels() const
{
    // Each model becomes a plain map so that QML can read it by key. The key names are a contract
    // with the view: renaming one here breaks the bindings that use it.
    QVariantList list;
    for (const ModelConfig &model :
         RemoteConfigurationService::shared().modelConfig().enabledModels())
        list.append(QVariantMap{{QStringLiteral("id"), model.id},
                                {QStringLiteral("displayName"), model.displayName},
                                {QStringLiteral("summary"), model.summary}});
    return list;
}

bool ComposerController::showContextToggle() const
{
    return RemoteConfigurationService::shared().applicationConfig().showContextToggle;
}

qint64 ComposerController::contextMessageLimit() const
{
    return RemoteConfigurationService::shared().applicationConfig().contextMessageLimit;
}

// --- text ----------------------------------------------------------------------------------

void ComposerController::setDerived(int count, bool hasText, bool alwaysAssignHasText)
{
    // Must be read before the flag below changes, as it is compared with the state afterwards.
    // Typing the first letter while a card is attached gives true both times, so
    // localHasContentChanged is not sent. inputHasTextChanged likewise goes out only on a real
    // change, whatever alwaysAssignHasText says.
    const bool hadContent = localHasContent();
    publish(m_inputCharCount, count, this, &ComposerController::inputCharCountChanged);
    if (alwaysAssignHasText || m_inputHasText != hasText) {
        const bool changed = m_inputHasText != hasText;
        m_inputHasText = hasText;
        if (changed)
            emit inputHasTextChanged();
    }
    if (hadContent != localHasContent())
        emit localHasContentChanged();
}

void ComposerController::textEdited(const QString &text)
{
    if (!m_viewModel)
        return;
    m_viewModel->setComposerText(text);
    // The count is in graphemes, what a user sees as characters, while the flag ignores white
    // space: three spaces give a count of 3 but no text. fieldTextChanged is not sent, because the
    // field already shows this text.
    setDerived(int(Graphemes::count(text)), !text.trimmed().isEmpty(), false);
}

void ComposerController::refreshFromSession()
{
    const QString text = m_viewModel ? m_viewModel->inputText() : QString();
    setDerived(int(Graphemes::count(text)), !text.trimmed().isEmpty(), true);
}

// --- keys and pastes -------------------------------------------------------------------------

bool ComposerController::handleKey(int key, int modifiers, bool fieldEnabled, bool composing)
{
    // While an overlay is up every key is left alone, so that Return or Escape acts on the overlay
    // and not on the composer behind it.
    if (mainViewModel()->isAnyOverlayPresented())
        return false;
    // The menus keep no focus of their own: Escape in the field closes the innermost one.
    if (key == Qt::Key_Escape && !composing && closeInnermostMenu())
        return true;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & (Qt::ControlModifier | Qt::MetaModifier);

    // Covers the main and the keypad key; with Shift they fall through as a line break. The send
    // is queued with a zero timer, so it starts only after this key event has been answered.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !shift) {
        // An input method's pre-edit text is confirmed by this key, not sent.
        if (composing)
            return false;
        // A field held by dictation or a rewrite sends nothing: the next transcript or the
        // rewritten prompt would bring the sent words back into the field.
        if (fieldEnabled)
            QTimer::singleShot(0, this, &ComposerController::sendStep);
        // Taken even when the field is held and nothing is sent, so that Return does not add a
        // line break there.
        return true;
    }

    const bool pasteKey = isPasteKey(key, modifiers);
    const QString text = m_viewModel ? m_viewModel->inputText() : QString();
    // At the cap a typed letter is swallowed here, while Backspace or Ctrl+C goes on to the field.
    // Paste keys need their own exemption because Shift+Insert carries no Ctrl; they go on to
    // handlePaste(), which may still make a card or explain the limit.
    if (Graphemes::count(text) >= m_maxInputCharacters && !passesCap(key) && !control && !pasteKey)
        return true;
    if (!pasteKey)
        return false;

    // A clipboard without text, such as one holding only an image, is not taken, and the key is
    // left to the focused item.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return false;
    return handlePaste(data->text(), fieldEnabled);
}

bool ComposerController::isPasteKey(int key, int modifiers)
{
    // Ctrl+Shift+V is not a paste key here, nor is Insert with both Shift and Ctrl. Meta counts as
    // control only in ruling out the Insert form; it does not make V a paste.
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    return (key == Qt::Key_V && (modifiers & Qt::ControlModifier) && !shift) ||
           (key == Qt::Key_Insert && shift && !control);
}

bool ComposerController::pasteSelection(bool fieldEnabled)
{
    if (mainViewModel()->isAnyOverlayPresented())
        return false;
    // Platforms without a primary selection give no data for this mode, so the call returns false
    // there.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
    if (!data || !data->hasText())
        return false;
    return handlePaste(data->text(), fieldEnabled);
}

bool ComposerController::handlePaste(const QString &text, bool fieldEnabled)
{
    // Every path through this method returns true, even when the paste is dropped. Returning false
    // would let the field insert the text itself, past the limits applied here.
    if (!m_viewModel)
        return true;
    // More UTF-16 units than the limit is the only way to exceed it in characters.
    if (text.size() > pasteSizeLimit && Graphemes::count(text) > pasteSizeLimit) {
        // An oversized paste is refused whole, not cut down to the limit. The alert is raised from
        // the event loop, after the paste event has been answered.
        QTimer::singleShot(0, this, [this] { setShowPasteTooLargeAlert(true); });
        return true;
    }
    // A card leaves the field's text alone, so it is made while dictation or a rewrite holds
    // the field too; inline text would be overwritten by them and is not taken then.
    if (PastedTextConfiguration::shouldConvertPasteToAttachment(text)) {
        // The lambda holds its own copy of the text, and the session is tested again because it
        // can go away before the timer fires.
        QTimer::singleShot(0, this, [this, text] {
            if (m_viewModel)
                m_viewModel->handlePastedText(text);
        });
    } else if (fieldEnabled) {
        QTimer::singleShot(0, this, [this, text] { insertInline(text); });
    }
    return true;
}

void ComposerController::insertInline(const QString &pasted)
{
    if (!m_viewModel)
        return;
    // The field first: an alert raised below takes the keyboard from it and gives it back
    // there, rather than the field pulling it out of the alert.
    emit focusRequested();
    const QString current = m_viewModel->inputText();
    const qsizetype currentCount = Graphemes::count(current);
    // With a cap of 100, a text of 95 and a paste of 12, room is 5: five characters are added, the
    // count becomes 100 and the alert reports 7 not pasted. Room can be negative when the cap was
    // lowered below the length of the current text, hence the test for 0 or less.
    const qsizetype room = m_maxInputCharacters - currentCount;
    if (room <= 0) {
        m_viewModel->composerAttachments()->setPastedTextLimitAlert(formatted(
            LanguageHandler::localized(QStringLiteral(
                "The message input has reached its %d character limit. Remove some text before pasting more.")),
            {QString::number(m_maxInputCharacters)}));
    } else {
        const qsizetype pastedCount = Graphemes::count(pasted);
        const QString inserted = Graphemes::left(pasted, room);
        // The paste is appended to the end of the text, wherever the caret was, which is why the
        // caret is sent to the end afterwards.
        m_viewModel->setComposerText(current + inserted);
        setDerived(int(currentCount + std::min(room, pastedCount)), true, true);
        // Must follow setComposerText(): the field answers by reading the session's text again and
        // would otherwise show the old one.
        emit fieldTextChanged();
        if (pastedCount > room) {
            m_viewModel->composerAttachments()->setPastedTextLimitAlert(formatted(
                LanguageHandler::localized(QStringLiteral(
                    "The message input is limited to %d characters. %@ characters were not pasted.")),
                {QString::number(m_maxInputCharacters),
                 QLocale().toString(qlonglong(pastedCount - room))}));
        }
    }
    // Requested in both branches and after a short delay, so the field has taken the focus and any
    // new text before its caret moves.
    QTimer::singleShot(caretMoveDelayMs, this, &ComposerController::caretToEndRequested);
}

QString ComposerController::formatted(const QString &format, const QStringList &values)
{
    QString result;
    qsizetype next = 0;
    // Values are used by position, whichever placeholder is met: "%d of %@" with 100 and 7 gives
    // "100 of 7". A translation must therefore keep the English order. Placeholders left over once
    // the values run out are copied as they stand, and inserted values are not scanned again.
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == u'%' && i + 1 < format.size() &&
            (format.at(i + 1) == u'd' || format.at(i + 1) == u'@') && next < values.size()) {
            result += values.at(next++);
            ++i;
        } else {
            result += format.at(i);
        }
    }
    return result;
}

// --- buttons --------------------------------------------------------------------------------

bool ComposerController::isOnline() const
{
    // Without a checker the composer counts as online, so a view that sets none can still send.
    return !m_networkChecker || m_networkChecker->isConnected();
}

void ComposerController::sendStep()
{
    // Tested here and not only by the callers, since Return arrives through a timer and the state
    // may have changed since the key was pressed.
    if (!m_viewModel || m_viewModel->isStreaming() || m_viewModel->isEnhancingPrompt())
        return;
    // The send button is disabled during an upload; Return follows it.
    if (m_viewModel->composerAttachments()->isUploadingAttachment())
        return;
    if (!isOnline()) {
        setShowNoInternetAlert(true);
        return;
    }
    MainViewModel *main = mainViewModel();
    if (main->preferences()->hasAcknowledgedDataRetention()) {
        attemptSendMessage();
        return;
    }
    // Nothing is sent on this pass and the text stays in the composer. The pending mark is set
    // before the alert is shown, so it is already in place when the user answers.
    main->setShouldSendPendingMessageAfterDataRetention(true);
    main->setShowDataRetentionAlert(true);
}

void ComposerController::sendOrStop()
{
    if (!m_viewModel)
        return;
    // A running answer makes the button a stop button. Return has no such role: it goes to
    // sendStep(), which does nothing while streaming.
    if (m_viewModel->isStreaming()) {
        m_viewModel->stopStreaming();
        return;
    }
    sendStep();
}

void ComposerController::attemptSendMessage()
{
    // Content and network are tested again because this is also reached from the pending-message
    // notification, by which time the text may have been cleared or the connection lost.
    if (!m_viewModel || !localHasContent())
        return;
    if (!isOnline()) {
        setShowNoInternetAlert(true);
        return;
    }
    m_viewModel->sendMessage();
}

void ComposerController::enhance()
{
    if (!m_viewModel)
        return;
    if (!isOnline()) {
        setShowNoInternetAlert(true);
        return;
    }
    m_viewModel->enhancePrompt();
}

void ComposerController::microphonePressed()
{
    if (!m_viewModel)
        return;
    // A failed permission check ends the press before the session's state is looked at.
    if (!m_permissions->checkPermissionsOrAlert())
        return;
    if (m_viewModel->isStreaming() || m_viewModel->isEnhancingPrompt())
        return;
    m_viewModel->toggleVoiceInput();
}

void ComposerController::removePastedText(const QString &id)
{
    if (m_viewModel)
        m_viewModel->removePastedTextAttachment(id);
}

// --- file picker ----------------------------------------------------------------------------

QStringList ComposerController::fileNameFilters()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    // PDF is listed in both cases because some platforms match name patterns case-sensitively. The
    // image patterns follow the Qt image plugins installed. The result is one filter entry, such
    // as "Images and PDF documents (*.png *.jpg *.pdf *.PDF)".
    patterns << QStringLiteral("*.pdf") << QStringLiteral("*.PDF");
    return {LanguageHandler::localized(QStringLiteral("Images and PDF documents")) +
            QStringLiteral(" (") + patterns.join(u' ') + u')'};
}

void ComposerController::openFilePicker()
{
    if (!m_viewModel)
        return;
    // Tested before the dialog opens, so the user does not pick a file only to have it refused. An
    // entry still uploading counts towards the maximum.
    if (m_viewModel->composerAttachments()->attachments().size() >= m_maxAttachmentCount) {
        m_viewModel->composerAttachments()->setAttachmentUploadError(
            QStringLiteral("You can attach up to ") + QString::number(m_maxAttachmentCount) +
            QStringLiteral(" files per message."));
        return;
    }
    // Starting another upload would cancel the one in progress, so the user is asked to wait
    // instead.
    if (m_viewModel->composerAttachments()->isUploadingAttachment()) {
        m_viewModel->composerAttachments()->setAttachmentUploadError(
            QStringLiteral("Please wait for the current file upload to finish."));
        return;
    }
    const std::optional<QString> path =
        OpenFileDialogService::shared()->chooseFile(fileNameFilters());
    // A dismissed dialog is not an error and leaves no message.
    if (!path || path->isEmpty())
        return;
    acceptChosenFile(*path);
}

std::optional<QString> ComposerController::checkChosenFile(const QString &path) const
{
    // The checks run from cheap to costly and the first refusal wins: the PDF's pages are counted
    // only once the sizes are within bounds.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return QStringLiteral("Unable to read selected file.");
    const qint64 size = info.size();
    // The suffix alone decides which limit applies: "Report.PDF" gets the PDF limit, and anything
    // else is measured as an image. The refusal texts spell out the numbers, so a changed limit in
    // InputLimits needs its text changed as well.
    const bool isPDF = info.suffix().toLower() == QStringLiteral("pdf");
    if (!isPDF && size > maxImageBytes)
        return QStringLiteral("Attachment is too large. Maximum size is 10 MB.");
    if (isPDF && size > maxPDFBytes)
        return QStringLiteral("Attachment is too large. Maximum size is 25 MB.");
    // The new file is added to everything already listed. Three files of 20 MB make exactly 60 MB
    // and pass, as only a total above the limit is refused.
    qint64 total = size;
    if (m_viewModel) {
        for (const ChatAttachment &attachment : m_viewModel->composerAttachments()->attachments())
            total += attachment.fileSize;
    }
    if (total > maxTotalBytes)
        return QStringLiteral("Total attachments size exceeds the limit of 60 MB.");
    // A PDF whose pages cannot be counted (0) is passed on; the upload's checks refuse it.
    if (isPDF && PdfPageCounter::pageCountOfFile(path) > maxPDFPages)
        return QStringLiteral("A maximum of 600 PDF pages may be provided.");
    return std::nullopt;
}

void ComposerController::acceptChosenFile(const QString &path)
{
    if (!m_viewModel)
        return;
    if (const std::optional<QString> refusal = checkChosenFile(path)) {
        m_viewModel->composerAttachments()->setAttachmentUploadError(*refusal);
        return;
    }
    m_viewModel->uploadAttachmentFile(QUrl::fromLocalFile(path));
}

// --- chips and menus ------------------------------------------------------------------------

void ComposerController::plusButtonClicked()
{
    if (m_showPlusMenu) {
        setShowProjectMenu(false);
        setShowStyleMenu(false);
        setShowModelMenu(false);
    } else {
        // Projects are loaded when the menu opens, so that its project submenu has a current list
        // to offer.
        ProjectViewModel::shared().loadProjects();
    }
    setShowPlusMenu(!m_showPlusMenu);
}

bool ComposerController::closeInnermostMenu()
{
    // One menu is closed per call. With the plus menu and its style submenu open, the first Escape
    // closes the submenu, the second the plus menu, and a third returns false so the key is passed
    // on.
    if (m_showProjectMenu)
        setShowProjectMenu(false);
    else if (m_showStyleMenu)
        setShowStyleMenu(false);
    else if (m_showPlusMenu)
        setShowPlusMenu(false);
    else if (m_showModelMenu)
        setShowModelMenu(false);
    else
        return false;
    return true;
}

void ComposerController::addFilesClicked()
{
    // The menu is closed first because the file dialog holds this call until the user is done with
    // it.
    setShowPlusMenu(false);
    openFilePicker();
}

void ComposerController::projectMenuTriggerClicked()
{
    setShowProjectMenu(!m_showProjectMenu);
    // Tests the flag after the toggle, so the other menus are closed only when this one has just
    // opened. The plus menu stays, as the submenu hangs from it.
    if (m_showProjectMenu) {
        setShowStyleMenu(false);
        setShowModelMenu(false);
    }
}

void ComposerController::styleMenuTriggerClicked()
{
    setShowStyleMenu(!m_showStyleMenu);
    if (m_showStyleMenu) {
        setShowProjectMenu(false);
        setShowModelMenu(false);
    }
}

void ComposerController::projectRowClicked(const QString &projectID)
{
    const QUuid id = QUuid::fromString(projectID);
    // A malformed ID parses to a null UUID and assigns nothing, but the menus below still close.
    if (!id.isNull())
        assignCurrentChatToProject(id);
    setShowProjectMenu(false);
    setShowStyleMenu(false);
    setShowModelMenu(false);
    setShowPlusMenu(false);
}

void ComposerController::assignCurrentChatToProject(const QUuid &projectID)
{
    if (m_viewModel)
        m_viewModel->assignCurrentChat(projectID);
    MainViewModel *main = mainViewModel();
    // The reloads are requested after the assignment, so that the project and chat lists can show
    // the chat in its new place. They run even when there is no session.
    ProjectViewModel::shared().loadProjects();
    ProjectViewModel::shared().loadChatsForSelectedProject();
    main->chatLists()->loadRecentChats();
}

void ComposerController::createProjectClicked()
{
    setShowProjectMenu(false);
    setShowStyleMenu(false);
    setShowModelMenu(false);
    setShowPlusMenu(false);
    // Comes after the menus are closed, so the click closes them even without a session.
    if (!m_viewModel)
        return;
    m_viewModel->requestCreateProject();
}

void ComposerController::styleRowClicked(const QString &style)
{
    if (m_viewModel)
        m_viewModel->setSelectedResponseStyles(style);
    // Only the style submenu closes; the plus menu it came from stays open for another choice.
    setShowStyleMenu(false);
}

bool ComposerController::isStyleSelected(const QString &style) const
{
    return m_viewModel && m_viewModel->selectedResponseStyles().contains(style);
}

void ComposerController::clearStyle()
{
    if (m_viewModel)
        m_viewModel->setSelectedResponseStyles(QString());
}

void ComposerController::modelChipClicked()
{
    setShowModelMenu(!m_showModelMenu);
}

void ComposerController::modelRowClicked(const QString &modelID)
{
    if (m_viewModel)
        m_viewModel->selectModel(modelID);
    setShowModelMenu(false);
}

QString ComposerController::webSearchTooltip() const
{
    return m_viewModel && m_viewModel->webSearchEnabled()
               ? QStringLiteral("Web search is on")
               : QStringLiteral("Search the web for up-to-date answers");
}

QString ComposerController::contextTooltip() const
{
    // With no session the tooltip reads as if context were off.
    if (!m_viewModel || !m_viewModel->contextEnabled())
        return QStringLiteral("Only latest message will be sent");
    // A limit below 1 means no limit: 0 gives the "All messages" text, 1 or more the "Recent
    // messages" one.
    return contextMessageLimit() >= 1 ? QStringLiteral("Recent messages sent as context")
                                      : QStringLiteral("All messages sent as context");
}
