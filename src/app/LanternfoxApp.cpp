/*
 * Ties the start-up routine, the main window, links and messages from later starts to one shared
 * object. configure() builds the routine from an Environment of callbacks and windowContentShown()
 * runs it, so configuring has to come first or no routine starts. Links arrive through openUrl()
 * or handleInstanceMessage() and meet in handleDeepLink(), which raises or rebuilds the window
 * before it picks a page. The callbacks in m_environment are tested before they are called, so a
 * partly filled Environment still works.
 */
#include "LanternfoxApp.h"

#include "app/SingleInstanceChannel.h"
#include "backend/AnalyticsManager.h"
#include "backend/RemoteConfigurationService.h"
#include "core/Publish.h"
#include "core/SharedSlot.h"
#include "platform/AppConstants.h"
#include "reviews/ReviewPrompt.h"
#include "shell/MainViewModel.h"
#include "shell/RootViewModel.h"
#include "tray/MenuBarManager.h"
#include "updates/AppUpdateManager.h"
#include "updates/UpdateLogger.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QJSEngine>
#include <QUrl>
#include <QWindow>

namespace {

using Slot = LanternfoxApp *;

} // namespace

// Leaves reopenMainWindow and quit empty: unless the caller fills them, a link that finds no
// window opens none, and closing the window falls back to QCoreApplication::quit.
LanternfoxApp::Environment LanternfoxApp::Environment::standard(MainViewModel *state)
{
    Environment environment;
    environment.state = state;
    environment.steps = StartupSequence::Steps::standard(state);
    environment.logUpdate = [](const QString &line) { UpdateLogger::log(line); };
    environment.logUpdateEvent = [](const QString &event, const QVariantMap &properties) {
        AnalyticsManager::shared().logUpdateEvent(event, properties);
    };
    environment.checkForUpdates = [] { AppUpdateManager::shared().checkForUpdates(); };
    // Asked at each close of the window, so a tray item that comes or goes later counts.
    environment.keepsRunningWithoutWindow = [] {
        return MenuBarManager::shared().statusItem() != nullptr;
    };
    return environment;
}

void LanternfoxApp::linkUpdateDialog(RootViewModel &root, AppUpdateManager &updates)
{
    const auto follow = [&root, &updates] { root.setUpdateUnderWay(!updates.isIdle()); };
    QObject::connect(&updates, &AppUpdateManager::stateChanged, &root, follow);
    // The signal tells only of later changes, so the present state is taken over by hand; the two
    // calls below do the same.
    follow();

    // Both cards cover the window, so the composer leaves Return alone under them.
    MainViewModel *main = root.mainViewModel();
    if (!main)
        return;
    const auto countUpdate = [main, &root] {
        main->setUpdateDialogPresented(root.showsUpdateDialog());
    };
    // With main as the context, the connection ends when either object goes, and the captured
    // references are not used after that.
    QObject::connect(&root, &RootViewModel::showsUpdateDialogChanged, main, countUpdate);
    countUpdate();
    ReviewPrompt &review = ReviewPrompt::shared();
    const auto countReview = [main, &review] { main->setReviewPromptPresented(review.isShown()); };
    QObject::connect(&review, &ReviewPrompt::isShownChanged, main, countReview);
    countReview();
}

LanternfoxApp &LanternfoxApp::shared()
{
    return *sharedSlot<Slot>([] {
        auto *instance = new LanternfoxApp(nullptr);
        // The first call may come from another thread; the object must live in the application's
        // thread for its queued slots and events to run there.
        if (auto *app = QCoreApplication::instance())
            instance->moveToThread(app->thread());
        return instance;
    });
}

LanternfoxApp *LanternfoxApp::create(QQmlEngine *, QJSEngine *)
{
    LanternfoxApp *instance = &shared();
    // Otherwise the QML engine would delete the shared instance along with itself and leave the
    // slot pointing at a dead object.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void LanternfoxApp::destroyShared()
{
    delete sharedSlot<Slot>();
    // Emptied so that the next shared() builds a new object instead of returning the deleted one.
    sharedSlot<Slot>() = nullptr;
}

LanternfoxApp::LanternfoxApp(QObject *parent) : QObject(parent) {}

LanternfoxApp::~LanternfoxApp()
{
    // An instance that never registered must not remove a handler that another one set.
    if (m_handlesScheme)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(AppConstants::urlScheme));
}

void LanternfoxApp::registerSchemeHandler()
{
    // The slot is found by its name at run time, so renaming openUrl or dropping its Q_INVOKABLE
    // breaks links without a compile error.
    QDesktopServices::setUrlHandler(QString::fromLatin1(AppConstants::urlScheme), this, "openUrl");
    m_handlesScheme = true;
}

void LanternfoxApp::configure(Environment environment)
{
    // Read before anything is replaced, so that the end of this method can tell whether the
    // visible values changed.
    const bool wasShowingSplash = isShowingSplash();
    const QString oldStatus = splashStatus();
    m_environment = std::move(environment);
    // A routine that is running or has already dropped the splash is kept, so start-up does not
    // happen twice. configured is still emitted because splashFadeDuration is read from the new
    // environment.
    if (m_sequence && (m_sequence->isRunning() || !m_sequence->isShowingSplash())) {
        emit configured();
        return;
    }
    delete m_sequence;
    m_sequence =
        new StartupSequence(m_environment.state, m_environment.steps, m_environment.delays, this);
    connect(m_sequence, &StartupSequence::isShowingSplashChanged, this,
            &LanternfoxApp::isShowingSplashChanged);
    connect(m_sequence, &StartupSequence::splashStatusChanged, this,
            &LanternfoxApp::splashStatusChanged);
    connect(m_sequence, &StartupSequence::finished, this, &LanternfoxApp::startupFinished);
    emit configured();
    if (wasShowingSplash != isShowingSplash())
        emit isShowingSplashChanged();
    if (oldStatus != splashStatus())
        emit splashStatusChanged();
}

void LanternfoxApp::initialiseServices()
{
    AnalyticsManager::shared().startClient();
}

void LanternfoxApp::observeConfiguration(RemoteConfigurationService *configuration)
{
    if (!configuration)
        return;
    // Reads the configuration afresh on each change; the connection goes with either object, so
    // the captured pointer is not used after its end.
    const auto apply = [configuration] {
        AnalyticsManager::shared().setCollectionEnabled(
            configuration->applicationConfig().isAnalyticsEnabled);
    };
    connect(configuration, &RemoteConfigurationService::applicationConfigChanged, this, apply);
    apply();
}

void LanternfoxApp::attachInstanceChannel(SingleInstanceChannel *channel)
{
    if (channel)
        connect(channel, &SingleInstanceChannel::messageReceived, this,
                &LanternfoxApp::handleInstanceMessage);
}

void LanternfoxApp::windowContentShown()
{
    // Set before the routine runs, so the root view can start building while the splash is still
    // up.
    publish(m_preparingRootView, true, this, &LanternfoxApp::isPreparingRootViewChanged);
    m_delegate.applicationDidFinishLaunching();
    if (m_sequence)
        m_sequence->run();
}

void LanternfoxApp::setQuitGuard(QuitGuard *guard)
{
    if (m_quitGuard == guard)
        return;
    m_quitGuard = guard;
    emit quitGuardChanged();
}

void LanternfoxApp::watchMainWindow(QWindow *window)
{
    // One window is watched at a time: without this, closing an earlier window would still quit. A
    // null window just ends the watch.
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    m_mainWindow = window;
    if (window)
        window->installEventFilter(this);
}

bool LanternfoxApp::eventFilter(QObject *watched, QEvent *event)
{
    // Only decides what follows the close. The quit is queued so that the close event is finished
    // before the program starts to end, and the event itself always goes on to the window below.
    if (event->type() == QEvent::Close && watched == m_mainWindow) {
        // The window only hides; the tray item, a link or another start brings it back.
        if (m_environment.keepsRunningWithoutWindow && m_environment.keepsRunningWithoutWindow())
            emit mainWindowClosedToTray();
        else if (m_environment.quit)
            m_environment.quit();
        else
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

bool LanternfoxApp::isShowingSplash() const
{
    // Before configure() there is no routine, and the window is to open on the splash, not on an
    // empty root view.
    return m_sequence ? m_sequence->isShowingSplash() : true;
}

QString LanternfoxApp::splashStatus() const
{
    return m_sequence ? m_sequence->splashStatus() : StartupSequence::loadingConfigurationStatus;
}

int LanternfoxApp::splashFadeDuration() const
{
    return int(m_environment.delays.fade.count());
}

void LanternfoxApp::checkForUpdates()
{
    if (m_environment.logUpdate)
        m_environment.logUpdate(userCheckLogLine);
    if (m_environment.logUpdateEvent)
        m_environment.logUpdateEvent(updateCheckStartedEvent, {});
    if (m_environment.checkForUpdates)
        m_environment.checkForUpdates();
}

void LanternfoxApp::handleInstanceMessage(const QString &message)
{
    // Any text other than the reopen message is taken as a link.
    if (message == QString::fromLatin1(SingleInstanceChannel::reopenMessage)) {
        m_delegate.applicationShouldHandleReopen(AppDelegate::hasVisibleWindows());
        return;
    }
    m_delegate.applicationOpenUrls();
    handleDeepLink(message);
}

void LanternfoxApp::openUrl(const QUrl &url)
{
    handleDeepLink(url.toString());
}

void LanternfoxApp::handleDeepLink(const QString &url)
{
    AppDelegate::activateApplication();
    // Done for every link, whatever its host, so that one with an unknown host or none still
    // brings the window up.
    if (QWindow *window = AppDelegate::findMainWindow())
        AppDelegate::bringForward(window);
    else if (m_environment.reopenMainWindow)
        m_environment.reopenMainWindow();

    // The page is chosen only when there is a state object; without one the link has done its work
    // by raising the window.
    if (rawHost(url) == usageHistoryHost && m_environment.state) {
        m_environment.state->setCurrentScreen(AppScreen::Settings);
        m_environment.state->setSettingsSidebarOption(SettingsOptions::UsageHistory);
    }
}

QString LanternfoxApp::rawHost(const QString &url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    // Turns down text with no colon (-1) and text with an empty scheme (0).
    if (colon <= 0)
        return {};
    QStringView rest = QStringView(url).mid(colon + 1);
    if (!rest.startsWith(QLatin1String("//")))
        return {};
    rest = rest.mid(2);
    qsizetype end = rest.size();
    // The nearest of the three ends the authority, whichever order they come in: in "a?b/c" the
    // '?' at 1 wins over the '/' at 3. With none, the whole rest is kept.
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    QStringView authority = rest.left(end);
    // The last '@' counts, so one inside the user part does not end up in the host.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority = authority.mid(at + 1);
    const qsizetype port = authority.lastIndexOf(QLatin1Char(':'));
    // An authority that opens with '[' is returned as it stands, since the colons within an IPv6
    // address would be mistaken for the port's.
    if (port >= 0 && !authority.startsWith(QLatin1Char('[')))
        authority = authority.left(port);
    return authority.toString();
}
