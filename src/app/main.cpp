#include "app/AfterNextFrame.h"
#include "app/AppEnvironment.h"
#include "app/CrashReporter.h"
#include "app/FrameReport.h"
#include "app/LanternfoxApp.h"
#include "app/LaunchOptions.h"
#include "app/QuitGuard.h"
#include "app/SaveFailureAlerts.h"
#include "app/SingleInstanceChannel.h"
#include "app/TerminationSignals.h"
#include "artifacts/ArtifactsViewModel.h"
#include "backend/NetowrkChecker.h"
#include "backend/RemoteConfigurationService.h"
#include "backend/WebSocketService.h"
#include "chats/ChatsViewModel.h"
#include "platform/AppConstants.h"
#include "platform/DeploymentSettings.h"
#include "platform/HeapMemory.h"
#include "platform/UserDefaults.h"
#include "projectlist/ProjectViewModel.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "shell/RootViewModel.h"
#include "store/PersistenceController.h"
#include "tray/MenuBarManager.h"
#include "ui/AppFonts.h"
#include "updates/AppUpdateManager.h"
#include "updates/AppcastUpdater.h"
#include "updates/BuildUpdateKey.h"
#include "updates/UpdateSignature.h"
#include "usagecount/DudavaUsageManager.h"

#include <QApplication>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <memory>
#include <utility>

Q_IMPORT_QML_PLUGIN(LanternfoxPlugin)

namespace {

const QUrl mainWindowUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/app/Main.qml"));
const QUrl rootViewUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/app/RootView.qml"));
// The screen every start opens on; the others load when first shown.
const QUrl firstScreenUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/chat/ChatView.qml"));

// How long a save waits for a frame when none comes (a hidden window).
constexpr int saveFallbackMs = 100;

QQuickWindow *mainWindowOf(const QQmlApplicationEngine &engine)
{
    const QList<QObject *> roots = engine.rootObjects();
    for (auto it = roots.crbegin(); it != roots.crend(); ++it) {
        if (auto *window = qobject_cast<QQuickWindow *>(*it))
            return window;
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    HeapMemory::keepLargeBlocksMapped();
    AppEnvironment::configureProcessEnvironment();
    // The system's font configuration, which the views' text needs, is read on a thread of
    // its own while the window system is set up.
    AppFonts::readConfigurationAhead();
    QApplication app(argc, argv);
    AppEnvironment::configureApplication(AppEnvironment::BundledFonts::LoadLater);
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(AppConstants::bundleIdentifier));
    CrashReporter::install();

    // A second start hands its link (or a reopen request) to the running instance and ends.
    const LaunchOptions options = LaunchOptions::parse(QCoreApplication::arguments());
    SingleInstanceChannel channel;
    if (channel.claimOrForward(options.instanceMessage()) == SingleInstanceChannel::Role::Forwarded)
        return 0;
    // An update's new program must find the channel free, or it would hand over to this one.
    AppcastUpdater::setBeforeRelaunch([&channel] { channel.stopListening(); });
    UpdateSignature::setTrustedKeyText(buildUpdateKeyText());

    // Request bodies are protected only by a key the program carries: a plain address outside
    // this computer is refused before anything is sent.
    if (const DeploymentSettings::Refusal refusal =
            DeploymentSettings::current().firstUnprotectedAddress();
        !refusal.setting.isEmpty()) {
        const QString message =
            LanguageHandler::localized(
                QStringLiteral(
                    "The address %1 (%2) is not protected. Outside this computer only wss:// and https:// addresses are used; change it to a protected address and start the app again."))
                .arg(refusal.address.toDisplayString(), refusal.setting);
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        if (!options.quitAfterStartup)
            QMessageBox::critical(nullptr,
                                  LanguageHandler::localized(QStringLiteral("Unprotected Address")),
                                  message);
        return 2;
    }

    // The main window's close decides by itself whether the program keeps running.
    QApplication::setQuitOnLastWindowClosed(false);

    LanternfoxApp::initialiseServices();
    // The splash needs only the preferences: the chats are read once it is on screen, while
    // the store's check may still be under way.
    MainViewModel::Services services = MainViewModel::Services::standard();
    services.readChatsAtCreation = false;
    MainViewModel::setShared(new MainViewModel(std::move(services)));
    MainViewModel &state = MainViewModel::shared();
    // A failed save or settings write is told once per streak of failures; the changes stay.
    // The standard domain is watched once the window shows, when its file has been read;
    // without the suite, the suite is the standard domain.
    SaveFailureAlerts::presentStoreFailures(state);
    UserDefaults *const settingsSuite = UserDefaults::settingsSuiteIfAvailable();
    SaveFailureAlerts::watchSettingsWrites(
        settingsSuite ? *settingsSuite : UserDefaults::standard(), state);
    // The project and code-tool states outlive their screens: the program owns them.
    ProjectViewModel projects(&state);
    ProjectViewModel::setShared(&projects);
    ArtifactsViewModel artifacts(&state);
    ArtifactsViewModel::setShared(&artifacts);
    LanternfoxApp::linkUpdateDialog(RootViewModel::shared(), AppUpdateManager::shared());
    // Created once the window has settled.
    std::unique_ptr<NetowrkChecker> networkChecker;
    LanternfoxApp &lanternfox = LanternfoxApp::shared();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);

    LanternfoxApp::Environment environment = LanternfoxApp::Environment::standard(&state);
    environment.reopenMainWindow = [&engine, &lanternfox] {
        engine.load(mainWindowUrl);
        lanternfox.watchMainWindow(mainWindowOf(engine));
    };
    lanternfox.configure(std::move(environment));
    lanternfox.observeConfiguration(&RemoteConfigurationService::shared());
    lanternfox.attachInstanceChannel(&channel);
    // Links the program opens itself ("lanternfox://openApp" from the tray popover).
    lanternfox.registerSchemeHandler();

    MenuBarManager &menuBar = MenuBarManager::shared();
    menuBar.setPopoverEngine(&engine);
    menuBar.setCheckForUpdatesAction([&lanternfox] { lanternfox.checkForUpdates(); });

    if (options.quitAfterStartup)
        QObject::connect(
            &lanternfox, &LanternfoxApp::startupFinished, &app,
            [] {
                // The one-time usage import belongs to the start: quitting in its middle would
                // leave it to the next start again.
                DudavaUsageManager &usage = DudavaUsageManager::shared();
                if (!usage.isImporting()) {
                    QCoreApplication::quit();
                    return;
                }
                QObject::connect(
                    &usage, &DudavaUsageManager::importFinished, qApp,
                    [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);

    // Once the window has settled: what the start allocated and freed (the store's first reads,
    // type loading, the one-time import) goes back to the system, not at the first large
    // allocation after it.
    QTimer afterSettled;
    afterSettled.setSingleShot(true);
    QObject::connect(&afterSettled, &QTimer::timeout, &app, [&] {
        // The network's state is watched from here on: its system backend is a plugin and a
        // bus connection, and until it answers the composer counts as connected.
        if (!networkChecker) {
            networkChecker = std::make_unique<NetowrkChecker>();
            state.setNetworkChecker(networkChecker.get());
        }
        HeapMemory::releaseFreed();
    });
    QObject::connect(&lanternfox, &LanternfoxApp::startupFinished, &afterSettled,
                     [&afterSettled, &lanternfox] {
                         // After the cross-fade, so that no frame of it waits for the trim.
                         afterSettled.start(lanternfox.splashFadeDuration() + 100);
                         DudavaUsageManager &usage = DudavaUsageManager::shared();
                         if (usage.isImporting())
                             QObject::connect(&usage, &DudavaUsageManager::importFinished,
                                              &afterSettled, [&afterSettled] {
                                                  if (!afterSettled.isActive())
                                                      afterSettled.start(0);
                                              });
                     });

    FrameReport frameReport(stdout);
    if (options.reportFrames)
        QObject::connect(&lanternfox, &LanternfoxApp::startupFinished, &frameReport,
                         &FrameReport::reportStartupFinished);

    engine.load(mainWindowUrl);
    QQuickWindow *window = mainWindowOf(engine);
    if (!window)
        return 1;
    if (options.reportFrames) {
        frameReport.watch(window);
        frameReport.watchSettled(window->findChild<QQuickItem *>(QStringLiteral("splashLoader")),
                                 window->findChild<QObject *>(QStringLiteral("rootViewLoader")),
                                 [&lanternfox] {
                                     const StartupSequence *sequence = lanternfox.startupSequence();
                                     return sequence ? sequence->waits() : StartupSequence::Waits{};
                                 });
    }
    lanternfox.watchMainWindow(window);
    // A quit first writes what is pending; when it cannot, the user chooses. A start that
    // quits by itself has no one to ask.
    QuitGuard quitGuard(state, [&lanternfox] { lanternfox.handleDeepLink(QString()); });
    if (!options.quitAfterStartup) {
        quitGuard.install();
        lanternfox.setQuitGuard(&quitGuard);
    }
    // The session's end (logout, shutdown, a service stop) and Ctrl+C quit as the quit buttons
    // do, keeping the reply coming in and saving it, but without waiting for an answer.
    TerminationSignals terminationSignals([&quitGuard](int) { quitGuard.quitUnattended(); });
    // A chat saved in answer to an event is written once that event's frame is on screen.
    AfterNextFrame afterSavedFrame;
    PersistenceController::setSaveScheduler(
        [&engine, &afterSavedFrame](std::function<void()> save) {
            afterSavedFrame.run(mainWindowOf(engine), std::move(save), saveFallbackMs);
        });
    // The recent chats are read once: when the store's check has ended, or as the splash goes,
    // whichever comes first.
    bool recentChatsRead = false;
    const auto readRecentChats = [&state, &recentChatsRead] {
        if (std::exchange(recentChatsRead, true))
            return;
        state.chatLists()->loadRecentChats();
        ChatsViewModel::prepareAhead();
    };
    QObject::connect(&lanternfox, &LanternfoxApp::isShowingSplashChanged, &state, readRecentChats);
    // After what its end reaches: it is stopped and its thread ended before they go.
    std::shared_ptr<StoreIntegrityCheck> storeCheck;
    // The splash is on screen first; then the routine runs and the rest is prepared.
    AfterNextFrame afterFirstFrame;
    afterFirstFrame.run(window, [&] {
        // The settings file, whose usage records make it large, is read on a thread of its
        // own from here: nothing before the first frame needs it, and on a busy machine its
        // reading held up the window system's setup.
        UserDefaults::readStandardAhead();
        // The routine first: its pause before the fade then covers what follows, which only
        // the root view needs, and no view is made before this returns.
        lanternfox.windowContentShown();
        // Before any view with text is made.
        AppFonts::instance()->loadBundledFonts();
        // The store file is read through once on a thread of its own while the splash shows,
        // and its opening takes the answer. Not before the first frame: on a busy machine
        // the check held up the window system's setup.
        storeCheck = PersistenceController::checkStoreAhead([&state, readRecentChats] {
            QMetaObject::invokeMethod(&state, readRecentChats, Qt::QueuedConnection);
        });
        // The root view's and the first screen's types load in the background while the
        // splash shows.
        for (const QUrl &url : {rootViewUrl, firstScreenUrl})
            new QQmlComponent(&engine, url, QQmlComponent::Asynchronous, &engine);
        // Not before: loading the TLS library beside the splash's own loading (both through
        // the dynamic loader) delayed the splash's first frame.
        WebSocketService::prepareTlsAhead();
        if (settingsSuite)
            SaveFailureAlerts::watchSettingsWrites(UserDefaults::standard(), state);
    });
    if (!options.url.isEmpty() && SingleInstanceChannel::isAcceptable(options.url.toUtf8()))
        QTimer::singleShot(0, &lanternfox,
                           [&lanternfox, url = options.url] { lanternfox.handleDeepLink(url); });

    const int status = QApplication::exec();
    lanternfox.setQuitGuard(nullptr);
    PersistenceController::setSaveScheduler(nullptr);
    quitGuard.writeWhatIsLeft();
    // The popover's view belongs to this engine; it goes first.
    MenuBarManager::destroyShared();
    return status;
}
