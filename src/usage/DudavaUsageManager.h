#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The usage statistics: the chat queries of the last 24 hours and of the last 7 days.
// For now the query times are kept in memory only.
class DudavaUsageManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int currentSessionCount READ currentSessionCount NOTIFY currentSessionCountChanged)
    Q_PROPERTY(int weeklyCount READ weeklyCount NOTIFY weeklyCountChanged)
public:
    static DudavaUsageManager &shared();
    static DudavaUsageManager *create(QQmlEngine *, QJSEngine *);

    int currentSessionCount() const { return m_currentSessionCount; }
    int weeklyCount() const { return m_weeklyCount; }

    // Counts one chat query sent at the given time (now when none), then recomputes.
    void recordQuery(const QDateTime &at = {});
    // Recomputes both counts from the recorded times.
    Q_INVOKABLE void recomputeUsage(bool recordSnapshot = false);
    // Brings the main window forward through the app's own URL, "lanternfox://openApp".
    Q_INVOKABLE void openApp();

    static void resetForTesting();

signals:
    // Sent on every recompute, besides the signals of the counts that changed.
    void changed();
    void currentSessionCountChanged();
    void weeklyCountChanged();

private:
    // Only shared() makes one: QML would build its own copy of a default-constructible
    // singleton instead of calling create().
    DudavaUsageManager() = default;

    QList<QDateTime> m_queryTimes;
    int m_currentSessionCount = 0;
    int m_weeklyCount = 0;
};
