/*
 * Backs one chat row by holding the chat's id, title and creation time and passing exports on to
 * its own ChatActions object. The constructor forwards that object's alert and finish signals, so
 * the row's alert getters can read straight through to it without keeping a copy. The id, title
 * and time setters share chatChanged, which also tells QML to read the age line again.
 */
#include "ProjectChatRowController.h"

#include "chatactions/ChatActions.h"
#include "core/Publish.h"
#include "shell/RelativeTime.h"

ProjectChatRowController::ProjectChatRowController(QObject *parent)
    : QObject(parent), m_actions(new ChatActions(this))
{
    connect(m_actions, &ChatActions::exportAlertMessageChanged, this,
            &ProjectChatRowController::exportAlertMessageChanged);
    connect(m_actions, &ChatActions::exportFinished, this,
            &ProjectChatRowController::exportFinished);
}

void ProjectChatRowController::setClock(const Clock *clock)
{
    // Null falls back to the system clock, so relativeTimeString can dereference m_clock
    // unchecked.
    m_clock = clock ? clock : &Clock::system();
    // The age depends on the clock as well as the chat, and chatChanged is its notify signal.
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
    // An empty message still gives a valid QVariant; only a missing one gives the invalid value
    // that stands for no alert.
    return message ? QVariant(*message) : QVariant();
}
