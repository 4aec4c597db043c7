#include "ProjectChatRowController.h"

#include "chat/ChatExportFormat.h"
#include "chat/ChatExportService.h"
#include "chat/ExportResult.h"
#include "core/Publish.h"
#include "shell/LanguageHandler.h"
#include "shell/RelativeTime.h"
#include "store/ChatDataService.h"

#include <QTimer>
#include <QUuid>

ProjectChatRowController::ProjectChatRowController(QObject *parent) : QObject(parent) {}

void ProjectChatRowController::setClock(const Clock *clock)
{
    m_clock = clock ? clock : &Clock::system();
    emit chatChanged();
}

void ProjectChatRowController::setChatID(const QString &id)
{
    publish(m_chatID, id, this, &ProjectChatRowController::chatChanged);
}

void ProjectChatRowController::setTitle(const QString &title)
{
    publish(m_title, title, this, &ProjectChatRowController::chatChanged);
}

void ProjectChatRowController::setCreatedAt(const QDateTime &createdAt)
{
    publish(m_createdAt, createdAt, this, &ProjectChatRowController::chatChanged);
}

void ProjectChatRowController::setShowActionsPopover(bool show)
{
    publish(m_showActionsPopover, show, this, &ProjectChatRowController::showActionsPopoverChanged);
}

QString ProjectChatRowController::relativeTimeString() const
{
    return RelativeTime::lastMessageText(m_createdAt, m_clock->now());
}

RecentChat ProjectChatRowController::exportedChat() const
{
    // The page lists chats without their conversations: export the stored one.
    const QUuid id(m_chatID);
    if (!id.isNull()) {
        if (std::optional<RecentChat> stored = ChatDataService::shared().loadSession(id))
            return *stored;
    }
    RecentChat chat;
    chat.id = id.isNull() ? QUuid::createUuid() : id;
    chat.title = m_title;
    chat.createdAt = m_createdAt;
    return chat;
}

void ProjectChatRowController::exportChat(const QString &rawFormat)
{
    setShowActionsPopover(false);
    const std::optional<ChatExportFormat> format = chatExportFormatFromRawValue(rawFormat);
    if (!format)
        return;
    // After the popover has closed: the save dialog is modal.
    QTimer::singleShot(0, this, [this, format] {
        handleExportResult(ChatExportService::exportChat(exportedChat(), *format));
    });
}

void ProjectChatRowController::handleExportResult(const ExportResult &result)
{
    switch (result.kind()) {
    case ExportResult::Kind::success:
        m_exportAlertIsSuccess = true;
        m_exportAlertMessage = LanguageHandler::localized(QStringLiteral("Chat exported as")) +
                               QLatin1Char(' ') + result.fileName();
        emit exportAlertMessageChanged();
        break;
    case ExportResult::Kind::failure:
        m_exportAlertIsSuccess = false;
        m_exportAlertMessage = result.errorMessage();
        emit exportAlertMessageChanged();
        break;
    case ExportResult::Kind::cancelled:
        break;
    }
    emit exportFinished();
}

void ProjectChatRowController::dismissExportAlert()
{
    if (!m_exportAlertMessage)
        return;
    m_exportAlertMessage.reset();
    emit exportAlertMessageChanged();
}

QVariant ProjectChatRowController::exportAlertMessageValue() const
{
    return m_exportAlertMessage ? QVariant(*m_exportAlertMessage) : QVariant();
}
