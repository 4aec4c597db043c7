#include "app/AppEnvironment.h"
#include "app/CrashReporter.h"
#include "app/LanternfoxApp.h"
#include "app/LaunchOptions.h"
#include "app/SingleInstanceChannel.h"
#include "backend/NetowrkChecker.h"
#include "backend/RemoteConfigurationService.h"
#include "platform/AppConstants.h"
#include "shell/MainViewModel.h"
#include "shell/MenuBarManager.h"
#include "updates/AppcastUpdater.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LanternfoxPlugin)

namespace {

const QUrl mainWindowUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/app/Main.qml"));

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
    AppEnvironment::configureProcessEnvironment();
    QApplication app(argc, argv);
    AppEnvironment::configureApplication();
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

    // The main window's close decides by itself whether the program keeps running.
    QApplication::setQuitOnLastWindowClosed(false);

    LanternfoxApp::initialiseServices();
    MainViewModel &state = MainViewModel::shared();
    NetowrkChecker networkChecker;
    state.setNetworkChecker(&networkChecker);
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
            &lanternfox, &LanternfoxApp::startupFinished, &app, [] { QCoreApplication::quit(); },
            Qt::QueuedConnection);

    engine.load(mainWindowUrl);
    QQuickWindow *window = mainWindowOf(engine);
    if (!window)
        return 1;
    lanternfox.watchMainWindow(window);
    lanternfox.windowContentShown();
    if (!options.url.isEmpty() && SingleInstanceChannel::isAcceptable(options.url.toUtf8()))
        QTimer::singleShot(0, &lanternfox,
                           [&lanternfox, url = options.url] { lanternfox.handleDeepLink(url); });

    const int status = QApplication::exec();
    // The popover's view belongs to this engine; it goes first.
    MenuBarManager::destroyShared();
    return status;
}
