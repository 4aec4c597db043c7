#pragma once

#include "UpdateUIState.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The update manager: its published state drives the update dialog, which the root view shows
// while the state is not idle.
class AppUpdateManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isIdle READ isIdle NOTIFY stateChanged)
public:
    static AppUpdateManager &shared();
    static AppUpdateManager *create(QQmlEngine *, QJSEngine *);

    const UpdateUIState &state() const { return m_state; }
    void setState(const UpdateUIState &state);
    bool isIdle() const { return m_state.isIdle(); }

    // A check the user did not ask for, and one the user asked for. Neither reports a result;
    // what a check finds reaches the user through the state.
    Q_INVOKABLE void checkForUpdatesInBackground();
    Q_INVOKABLE void checkForUpdates();

    static void resetForTesting();

signals:
    void stateChanged();

private:
    // Only shared() makes one: QML would build its own copy of a default-constructible
    // singleton instead of calling create().
    AppUpdateManager() = default;

    UpdateUIState m_state;
};
