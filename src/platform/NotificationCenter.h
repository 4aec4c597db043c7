#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

// The program's named notifications, delivered synchronously to observers on the main
// thread (a post from another thread is handed to the main thread first).
namespace Notifications {
inline const QString milestoneReviewReached = QStringLiteral("MilestoneReviewReached");
inline const QString milestoneKey = QStringLiteral("milestone");
inline const QString triggerPendingMessage = QStringLiteral("TriggerPendingMessage");
} // namespace Notifications

struct Notification {
    QString name;
    QVariantMap userInfo;
};

class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Observer = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    // The observer lives until removed or until context is destroyed. Returns a token.
    int addObserver(const QString &name, QObject *context, Observer observer);
    void removeObserver(int token);
    void post(const QString &name, const QVariantMap &userInfo = {});

private:
    struct Entry {
        QString name;
        QPointer<QObject> context;
        bool hasContext = false;
        Observer observer;
    };
    void deliver(const Notification &notification);

    QHash<int, Entry> m_observers;
    int m_nextToken = 1;
};
