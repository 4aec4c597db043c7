#pragma once

#include "platform/AppConstants.h"

#include "app/AppDelegate.h"
#include "app/QuitGuard.h"
#include "app/StartupSequence.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class AppUpdateManager;
class MainViewModel;
class QJSEngine;
class QQmlEngine;
class QUrl;
class RemoteConfigurationService;
class RootViewModel;
class SingleInstanceChannel;

// The application itself: holds the shared objects for the window, runs the start-up
// routine behind the splash, answers the "Check for Updates…" command, and routes links and
// later starts of the program to the main window. The window reads the splash state from
// here (LanternfoxApp.isShowingSplash, .splashStatus, .splashFadeDuration).
class LanternfoxApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isShowingSplash READ isShowingSplash NOTIFY isShowingSplashChanged)
    // The window content is shown and the routine runs: the root view may be built behind the
    // splash, in the background, so that it is ready when the splash goes.
    Q_PROPERTY(bool isPreparingRootView READ isPreparingRootView NOTIFY isPreparingRootViewChanged)
    Q_PROPERTY(QString splashStatus READ splashStatus NOTIFY splashStatusChanged)
    // How long the splash takes to fade out and the root view to fade in, in ms.
    Q_PROPERTY(int splashFadeDuration READ splashFadeDuration NOTIFY configured)
    // What holds a quit back while changes cannot be written; none in tests without one.
    Q_PROPERTY(QuitGuard *quitGuard READ quitGuard NOTIFY quitGuardChanged)
    // The app's name, as the main window's caption shows it.
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
public:
    static QString displayName() { return QString::fromLatin1(AppConstants::displayName); }
    struct Environment {
        MainViewModel *state = nullptr;
        StartupSequence::Steps steps;
        StartupSequence::Delays delays;
        // "Check for Updates…": the update log, the analytics event and the user's check.
        std::function<void(const QString &line)> logUpdate;
        std::function<void(const QString &event, const QVariantMap &properties)> logUpdateEvent;
        std::function<void()> checkForUpdates;
        // Builds the main window anew when a link finds none.
        std::function<void()> reopenMainWindow;
        // Whether closing the main window leaves the program running (while the tray item
        // is there to bring it back); otherwise closing it quits.
        std::function<bool()> keepsRunningWithoutWindow;
        // Ends the program; QCoreApplication::quit when not given.
        std::function<void()> quit;

        // The process's own services around the given state object.
        static Environment standard(MainViewModel *state);
    };

    static inline const QString userCheckLogLine =
        QStringLiteral("checkForUpdates() (user-initiated)");
    static inline const QString updateCheckStartedEvent = QStringLiteral("Update Check Started");
    static inline const QString usageHistoryHost = QStringLiteral("usageHistory");

    static LanternfoxApp &shared();
    static LanternfoxApp *create(QQmlEngine *, QJSEngine *);
    // Tests: drops the shared instance; the next shared() is a fresh, unconfigured one.
    static void destroyShared();

    // No default argument: QML would build its own copy of a default-constructible singleton
    // instead of calling create().
    explicit LanternfoxApp(QObject *parent);
    ~LanternfoxApp() override;

    // Gives the application its state object and services; until then it only shows the
    // splash. Configuring again replaces them (the routine starts over only if it never ran).
    void configure(Environment environment);
    bool isConfigured() const { return m_sequence != nullptr; }

    // Before any window: the analytics client is identified with its profile. (Crash
    // reports are set up by the entry before anything else.)
    static void initialiseServices();
    // The root view shows the update dialog while the updater has work under way; the
    // application state counts it and the review card among the window's overlays.
    static void linkUpdateDialog(RootViewModel &root, AppUpdateManager &updates);
    // Applies the analytics choice of the configuration now and on every change of it.
    void observeConfiguration(RemoteConfigurationService *configuration);
    // Routes the messages of later starts: "reopen" or a link.
    void attachInstanceChannel(SingleInstanceChannel *channel);

    // The window content is shown: starts the activation timer and the start-up routine.
    void windowContentShown();
    // Closing this window quits the program unless keepsRunningWithoutWindow says otherwise.
    void watchMainWindow(QWindow *window);

    bool isShowingSplash() const;
    bool isPreparingRootView() const { return m_preparingRootView; }
    QString splashStatus() const;
    int splashFadeDuration() const;

    AppDelegate &delegate() { return m_delegate; }
    QuitGuard *quitGuard() const { return m_quitGuard; }
    void setQuitGuard(QuitGuard *guard);
    StartupSequence *startupSequence() const { return m_sequence; }

    // The menu command and the tray's "Check for Updates…": log line, analytics event, check.
    Q_INVOKABLE void checkForUpdates();
    // Brings the main window forward and follows the link's host, read from the link as
    // given: "usageHistory" (exactly) opens the settings page "Usage History"; any other
    // host, or none, only brings the window forward.
    Q_INVOKABLE void handleDeepLink(const QString &url);
    void handleInstanceMessage(const QString &message);
    // For links opened inside the program (QDesktopServices). QUrl has lower-cased the host.
    Q_INVOKABLE void openUrl(const QUrl &url);
    // Makes QDesktopServices::openUrl hand "lanternfox:" links to openUrl instead of starting
    // another process; undone when this object goes.
    void registerSchemeHandler();

    // The host part of a URL's text, with its letter case ("lanternfox://usageHistory/x" ->
    // "usageHistory"); empty when there is none. QUrl would lower-case it.
    static QString rawHost(const QString &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void isShowingSplashChanged();
    void isPreparingRootViewChanged();
    void splashStatusChanged();
    void configured();
    void quitGuardChanged();
    // The start-up routine has done its last step.
    void startupFinished();
    // The main window was closed and the program keeps running.
    void mainWindowClosedToTray();

private:
    Environment m_environment;
    AppDelegate m_delegate;
    StartupSequence *m_sequence = nullptr;
    QPointer<QWindow> m_mainWindow;
    QPointer<QuitGuard> m_quitGuard;
    bool m_handlesScheme = false;
    bool m_preparingRootView = false;
};
