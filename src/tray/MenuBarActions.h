#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;
class QWindow;

// What the tray popover's rows do to the main window and the application state: bring the
// window forward (or back, when it was closed), open the usage page, quit. They act on the
// shared application state. Main thread only.
class MenuBarActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static MenuBarActions &shared();
    static MenuBarActions *create(QQmlEngine *, QJSEngine *);

    // The main window: it can take the focus, has a title, is shown or minimised and is no
    // tray window. None while it is closed (hidden), or there is none.
    static QWindow *mainAppWindow();
    // Brings the main window forward, or has the app's own link handler ("lanternfox://openApp")
    // bring a closed one back, or a new one up, in-process.
    static void showMainWindow();

    // "Open App": a shown or minimised window comes forward as it was; a closed one comes back
    // on a new chat (unless the chat-interaction lock is on), with the search closed and the
    // settings on their first page. A chat it showed stays in the lists.
    Q_INVOKABLE void openApp();
    // "Usage History": the settings' usage page, in the window shown or brought back.
    Q_INVOKABLE void openUsageHistory();
    // "Quit App".
    Q_INVOKABLE void quitApp();
    // Tests: what "Quit App" runs instead of QCoreApplication::quit; none restores it.
    static void setQuitHandlerForTesting(std::function<void()> handler);

private:
    explicit MenuBarActions(QObject *parent) : QObject(parent) {}
};
