#pragma once

#include "core/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ChatActions;

// The state of one chat row of a project's page: its actions popover, its own export (through
// the chat actions every screen exports with) and the alert that reports it. Every other action
// is the page's. Main thread only.
class ProjectChatRowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The row's chat, upper- or lower-case UUID text.
    Q_PROPERTY(QString chatID READ chatID WRITE setChatID NOTIFY chatChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY chatChanged)
    // Milliseconds since the epoch (a JavaScript Date's getTime()).
    Q_PROPERTY(double createdAtMs READ createdAtMs WRITE setCreatedAtMs NOTIFY chatChanged)
    // The age line, for the time the chat was last set.
    Q_PROPERTY(QString relativeTime READ relativeTimeString NOTIFY chatChanged)
    Q_PROPERTY(bool showActionsPopover READ showActionsPopover WRITE setShowActionsPopover NOTIFY
                   showActionsPopoverChanged)
    // The text of the export alert, undefined while no alert is up.
    Q_PROPERTY(
        QVariant exportAlertMessage READ exportAlertMessageValue NOTIFY exportAlertMessageChanged)
    Q_PROPERTY(bool exportAlertIsSuccess READ exportAlertIsSuccess NOTIFY exportAlertMessageChanged)

public:
    explicit ProjectChatRowController(QObject *parent = nullptr);

    QString chatID() const { return m_chatID; }
    void setChatID(const QString &id);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QDateTime createdAt() const { return m_createdAt; }
    void setCreatedAt(const QDateTime &createdAt);
    double createdAtMs() const { return double(m_createdAt.toMSecsSinceEpoch()); }
    void setCreatedAtMs(double ms) { setCreatedAt(QDateTime::fromMSecsSinceEpoch(qint64(ms))); }
    bool showActionsPopover() const { return m_showActionsPopover; }
    void setShowActionsPopover(bool show);
    std::optional<QString> exportAlertMessage() const;
    bool exportAlertIsSuccess() const;

    // The age line of the row at this moment.
    Q_INVOKABLE QString relativeTimeString() const;
    // Closes the popover, then, one event-loop turn later, exports the stored chat in the
    // format with that raw value and reports the outcome on the row's alert; a chat gone from
    // the store is reported as a failure.
    Q_INVOKABLE void exportChat(const QString &rawFormat);
    Q_INVOKABLE void dismissExportAlert();

    // The clock the age line reads: the system's when none (it must outlive this).
    void setClock(const Clock *clock);

signals:
    void chatChanged();
    void showActionsPopoverChanged();
    void exportAlertMessageChanged();
    // After an export has been reported (or cancelled).
    void exportFinished();

private:
    QVariant exportAlertMessageValue() const;

    QString m_chatID;
    QString m_title;
    QDateTime m_createdAt;
    bool m_showActionsPopover = false;
    ChatActions *m_actions;
    const Clock *m_clock = &Clock::system();
};
