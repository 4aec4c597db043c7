/*
 * Renames, pins, archives, deletes, moves, exports and shares single chats by calling the store,
 * the data services and the main view model, then brings the lists built from them up to date. The
 * QUuid overloads do the work; the QString overloads at the end parse their arguments and forward
 * only what parses. Exports are queued on the event loop and end in handleExportResult(), which
 * keeps the alert's text and success flag for QML to read.
 */
#include "ChatActions.h"

#include "chatexport/ChatExportService.h"
#include "core/Publish.h"
#include "platform/ShareService.h"
#include "projectlist/ProjectViewModel.h"
#include "shell/ChatLists.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/CDChatSession.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"
#include "store/ProjectDataService.h"

#include <QStringList>
#include <QTimer>

namespace {

const QString deleteFailedTitle = QStringLiteral("Couldn't Delete Chat");
const QString deleteFailedMessage =
    QStringLiteral("This chat could not be deleted, so nothing changed.");

// A UUID in any of Qt's text forms; none for anything else.
std::optional<QUuid> parseID(const QString &text)
{
    // fromString() reports malformed text as the null UUID, so an id of all zeros counts as none
    // too.
    const QUuid id = QUuid::fromString(text.trimmed());
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

} // namespace

ChatActions::ChatActions(QObject *parent) : QObject(parent), m_main(&MainViewModel::shared()) {}

MainViewModel &ChatActions::main() const
{
    // The QPointer turns null when the view model is destroyed; shared() is then asked again
    // instead of using a dangling pointer.
    return m_main ? *m_main : MainViewModel::shared();
}

// Reloads the lists instead of patching them, so callers need not say what changed. The signal
// goes last, after the reloads have been asked for.
void ChatActions::refreshAfterStoreChange()
{
    ProjectViewModel *projects = &ProjectViewModel::shared();
    projects->setProjects(ProjectDataService::shared().loadAllProjects());
    projects->loadChatsForSelectedProject();
    main().chatLists()->loadRecentChats();
    emit chatsChanged();
}

bool ChatActions::rename(const QUuid &id, const QString &title)
{
    PersistenceController &store = PersistenceController::shared();
    // Only the title is touched, so binary values stay deferred. A failed fetch and an empty
    // result both return before anything is set.
    const auto rows = store.viewContext().fetch<CDChatSession>(
        FetchRequest::idEquals(id).deferringBinaryValues());
    if (!rows || rows->isEmpty())
        return false;
    CDChatSession row = rows->first();
    row.setTitle(title);
    store.save();
    refreshAfterStoreChange();
    return true;
}

void ChatActions::togglePin(const QUuid &id)
{
    main().chatLists()->togglePin(id);
    emit chatsChanged();
}

void ChatActions::archive(const QUuid &id)
{
    main().archiveChat(id);
    // Archived chats leave the projects' counts and lists.
    ProjectViewModel *projects = &ProjectViewModel::shared();
    projects->setProjects(ProjectDataService::shared().loadAllProjects());
    projects->loadChatsForSelectedProject();
    emit chatsChanged();
}

// The delete counts only when deleteSession() reports success and a fresh load no longer finds the
// chat. Marks, selection and lists are touched after that check, so a failed delete leaves them
// alone.
bool ChatActions::remove(const QUuid &id)
{
    // A chat the store still holds keeps its marks and stays open; every screen says why.
    if (!ChatDataService::shared().deleteSession(id) || ChatDataService::shared().loadSession(id)) {
        refreshAfterStoreChange();
        main().showAlert(deleteFailedTitle, deleteFailedMessage);
        return false;
    }
    main().chatLists()->removeChatFlags(id);
    // The chat screen would save the open chat back at its next send: it starts a new one.
    if (main().selectedChat() && main().selectedChat()->id == id) {
        main().setSelectedChat(std::nullopt);
        // A fresh UUID differs from the previous trigger, so two deletions in a row each count as
        // a change.
        main().setNewChatTrigger(QUuid::createUuid());
    }
    // The chat leaves the lists by id: a reload would read every chat's summary.
    main().chatLists()->removeRecentChats({id});
    // The project side is still reloaded whole. refreshAfterStoreChange() is not used here because
    // it would reload the recent chats as well.
    ProjectViewModel *projects = &ProjectViewModel::shared();
    projects->setProjects(ProjectDataService::shared().loadAllProjects());
    projects->loadChatsForSelectedProject();
    emit chatsChanged();
    return true;
}

void ChatActions::moveToProject(const QUuid &chatId, const QUuid &projectId)
{
    ProjectDataService::shared().assignChat(chatId, projectId);
    refreshAfterStoreChange();
}

void ChatActions::removeFromProject(const QUuid &chatId)
{
    ProjectDataService::shared().removeChatFromProject(chatId);
    refreshAfterStoreChange();
}

// The lambda holds its own copy of the chat, since the caller's reference may be gone by the next
// turn. With this as the context object, the call is dropped if the ChatActions is destroyed
// first.
void ChatActions::exportChat(const RecentChat &chat, ChatExportFormat format)
{
    // After the popover has closed: the save dialog is modal.
    QTimer::singleShot(0, this, [this, chat, format] {
        handleExportResult(ChatExportService::exportChat(chat, format));
    });
}

void ChatActions::exportStoredChat(const QUuid &id, ChatExportFormat format)
{
    // Only the id is captured; loading inside the timer means a chat deleted in between is
    // noticed.
    QTimer::singleShot(0, this, [this, id, format] {
        const std::optional<RecentChat> chat = ChatDataService::shared().loadSession(id);
        if (!chat) {
            handleExportResult(ExportResult::failure(
                LanguageHandler::localized(QStringLiteral("This chat no longer exists."))));
            return;
        }
        handleExportResult(ChatExportService::exportChat(*chat, format));
    });
}

// Flag and text share one change signal, so both are set before it is emitted. Cancelling leaves
// an earlier alert as it was, yet still emits exportFinished().
void ChatActions::handleExportResult(const ExportResult &result)
{
    switch (result.kind()) {
    case ExportResult::Kind::success:
        m_exportAlertIsSuccess = true;
        m_exportAlertMessage = LanguageHandler::localized(QStringLiteral("Chat exported as")) +
                               QLatin1Char(' ') + result.fileName();
        break;
    case ExportResult::Kind::failure:
        m_exportAlertIsSuccess = false;
        m_exportAlertMessage = result.errorMessage();
        break;
    case ExportResult::Kind::cancelled:
        emit exportFinished();
        return;
    }
    emit exportAlertMessageChanged();
    emit exportFinished();
}

void ChatActions::dismissExportAlert()
{
    if (!m_exportAlertMessage)
        return;
    m_exportAlertMessage.reset();
    emit exportAlertMessageChanged();
}

QVariant ChatActions::exportAlertMessageValue() const
{
    // An invalid QVariant reaches QML as undefined, which keeps "no alert" distinct from an alert
    // with empty text.
    return m_exportAlertMessage ? QVariant(*m_exportAlertMessage) : QVariant();
}

void ChatActions::setShareNotice(const QString &notice)
{
    publish(m_shareNotice, notice, this, &ChatActions::shareNoticeChanged);
}

QStringList ChatActions::exportFormats()
{
    QStringList formats;
    for (const ChatExportFormat format : allChatExportFormats())
        formats.append(rawValue(format));
    return formats;
}

QString ChatActions::shareText(const QList<ChatMessage> &messages)
{
    // Joining puts the blank line between turns only: two messages give "You: Hi", a blank line,
    // "Brindle: Hello". Just the message content is taken, without pasted texts or sources, and an
    // empty list gives an empty string.
    QStringList parts;
    for (const ChatMessage &message : messages) {
        const QString speaker = message.role == ChatMessage::MessageRole::user
                                    ? QStringLiteral("You")
                                    : QStringLiteral("Brindle");
        parts.append(speaker + QStringLiteral(": ") + message.content);
    }
    return parts.join(QStringLiteral("\n\n"));
}

bool ChatActions::copyText(const QString &text)
{
    return ShareService::shared().copyText(text);
}

bool ChatActions::mailText(const QString &text, bool wholeChat)
{
    if (text.isEmpty())
        return false;
    const QUrl url = ShareService::mailUrl(QString(), QString(), text);
    // The encoded link is measured, not the text, because percent-encoding makes it grow: "é"
    // becomes the six bytes %C3%A9, so 6,000 of them already take 36,000 bytes and go to the
    // clipboard.
    if (url.toEncoded().size() > mailLinkLimit) {
        const bool copied = ShareService::shared().copyText(text);
        // The notice claims a copy was made, so it is set only when the copy succeeded; otherwise
        // false is the sole report.
        if (copied) {
            // One literal per line: the interface-table check reads them whole.
            const QString chat = LanguageHandler::localized(QStringLiteral(
                "This chat is too long for a mail message. It was copied to the clipboard instead."));
            const QString reply = LanguageHandler::localized(QStringLiteral(
                "This reply is too long for a mail message. It was copied to the clipboard instead."));
            setShareNotice(wholeChat ? chat : reply);
        }
        return copied;
    }
    return ShareService::shared().composeMail(text);
}

// --- QML -------------------------------------------------------------------------------------

bool ChatActions::rename(const QString &id, const QString &title)
{
    // The dereferenced id is a QUuid, which selects the overload above, so this does not call
    // itself.
    const auto parsed = parseID(id);
    return parsed && rename(*parsed, title);
}

void ChatActions::togglePin(const QString &id)
{
    if (const auto parsed = parseID(id))
        togglePin(*parsed);
}

void ChatActions::archive(const QString &id)
{
    if (const auto parsed = parseID(id))
        archive(*parsed);
}

void ChatActions::remove(const QString &id)
{
    if (const auto parsed = parseID(id))
        remove(*parsed);
}

void ChatActions::moveToProject(const QString &chatId, const QString &projectId)
{
    // Both ids must parse before anything is moved.
    const auto chat = parseID(chatId);
    const auto project = parseID(projectId);
    if (chat && project)
        moveToProject(*chat, *project);
}

void ChatActions::removeFromProject(const QString &chatId)
{
    if (const auto parsed = parseID(chatId))
        removeFromProject(*parsed);
}

void ChatActions::exportStoredChat(const QString &id, const QString &rawFormat)
{
    const auto parsed = parseID(id);
    // The match is exact, case included: "markdown" does nothing.
    const auto format = chatExportFormatFromRawValue(rawFormat);
    if (parsed && format)
        exportStoredChat(*parsed, *format);
}
