#include "ProjectChatRowController.h"

#include "chatactions/ChatActions.h"
#include "shell/RelativeTime.h"

namespace {

std::function<QDateTime()> &rowClock()
{
    static std::function<QDateTime()> current;
    return current;
}

QDateTime now()
{
    return rowClock() ? rowClock()() : QDateTime::currentDateTime();
}

} // namespace

ProjectChatRowController::ProjectChatRowController(QObject *parent)
    : QObject(parent), m_actions(new ChatActions(this))
{
    connect(m_actions, &ChatActions::exportAlertMessageChanged, this,
            &ProjectChatRowController::exportAlertMessageChanged);
    connect(m_actions, &ChatActions::exportFinished, this,
            &ProjectChatRowController::exportFinished);
}

void ProjectChatRowController::setClockForTesting(std::function<QDateTime()> source)
{
    rowClock() = std::move(source);
}

void ProjectChatRowController::setChatID(const QString &id)
{
    if (id == m_chatID)
        return;
    m_chatID = id;
    emit chatChanged();
}

void ProjectChatRowController::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit chatChanged();
}

void ProjectChatRowController::setCreatedAt(const QDateTime &createdAt)
{
    if (createdAt == m_createdAt)
        return;
    m_createdAt = createdAt;
    emit chatChanged();
}

void ProjectChatRowController::setShowActionsPopover(bool show)
{
    if (show == m_showActionsPopover)
        return;
    m_showActionsPopover = show;
    emit showActionsPopoverChanged();
}

QString ProjectChatRowController::relativeTimeString() const
{
    return RelativeTime::lastMessageText(m_createdAt, now());
}

void ProjectChatRowController::exportChat(const QString &rawFormat)
{
    setShowActionsPopover(false);
    m_actions->exportStoredChat(m_chatID, rawFormat);
}

std::optional<QString> ProjectChatRowController::exportAlertMessage() const
{
    return m_actions->exportAlertMessage();
}

bool ProjectChatRowController::exportAlertIsSuccess() const
{
    return m_actions->exportAlertIsSuccess();
}

void ProjectChatRowController::dismissExportAlert()
{
    m_actions->dismissExportAlert();
}

QVariant ProjectChatRowController::exportAlertMessageValue() const
{
    const std::optional<QString> message = m_actions->exportAlertMessage();
    return message ? QVariant(*message) : QVariant();
}
