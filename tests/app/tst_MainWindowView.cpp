/*
 * Loads the real Main.qml and checks how the splash gives way to the root view. init() builds the
 * state and the root view model over cleared settings and publishes both as the shared instances
 * before a window is loaded; cleanup() takes things down in the opposite direction, window first.
 * To get past the splash, a test configures the shared LanternfoxApp and then calls
 * windowContentShown(), which sets the start-up routine going. Items are found by object name, so
 * renaming one in QML breaks these tests.
 */
#include "Screenshot.h"
#include "TestEnvironment.h"

#include "app/LanternfoxApp.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "shell/MainViewModel.h"
#include "shell/RootViewModel.h"
#include "ui/ColorResource.h"
#include "updates/AppUpdateManager.h"
#include "usagecount/DudavaUsageManager.h"

#include <QApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>

// The main window as the program shows it: the splash first, then the root view.
class TestMainWindowView : public QObject {
    Q_OBJECT

    std::unique_ptr<MainViewModel> m_state;
    // Each test's root view follows its own state.
    std::unique_ptr<RootViewModel> m_root;
    // Members are destroyed in reverse, so this place between the view models and the window gives
    // the order that cleanup() also follows.
    std::unique_ptr<QQmlEngine> m_engine;
    // Owned here: a window left to the script collector vanishes mid-test.
    std::unique_ptr<QQuickWindow> m_window;

    // Returns null if the file does not load or its root is no window; otherwise m_window keeps
    // the ownership and the caller gets a plain pointer, valid until cleanup().
    QQuickWindow *loadMainWindow()
    {
        QQmlComponent component(m_engine.get(),
                                QUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/app/Main.qml")));
        QObject *created = component.create();
        if (!created)
            qCritical("%s", qPrintable(component.errorString()));
        // A failed cast leaves m_window empty and the created object without an owner, hence the
        // delete below.
        m_window.reset(qobject_cast<QQuickWindow *>(created));
        if (created && !m_window)
            delete created;
        return m_window.get();
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        UserDefaults::resetForTesting();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .removeRecursively();
        // The colours live in a singleton that outlasts a test; without this a switch to light
        // could carry over to a test that expects dark.
        ColorResource::instance()->resetForTesting();
        MainViewModel::Services services;
        services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
        services.standardDomain = &UserDefaults::standard();
        m_state = std::make_unique<MainViewModel>(services);
        MainViewModel::setShared(m_state.get());
        m_root =
            std::make_unique<RootViewModel>(m_state.get(), &NotificationCenter::defaultCenter());
        RootViewModel::setSharedForTesting(m_root.get());
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    void cleanup()
    {
        // The window's bindings need the engine, and both refer to the shared view models, so
        // those go last.
        m_window.reset();
        m_engine.reset();
        // The app holds the raw state pointer from configure(), so it goes before m_state. The
        // next test then gets a new one, back at its splash.
        LanternfoxApp::destroyShared();
        // The shared pointer is cleared before its object is destroyed, and likewise for the state
        // below, so neither is left dangling.
        RootViewModel::setSharedForTesting(nullptr);
        m_root.reset();
        MainViewModel::setShared(nullptr);
        m_state.reset();
        ColorResource::instance()->resetForTesting();
        UserDefaults::resetForTesting();
    }

    void qmlSingletonsAreTheSharedInstances()
    {
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Lanternfox\nQtObject {\n"
                          "  property var app: LanternfoxApp\n"
                          "  property var state: MainViewModel\n"
                          "  property var usage: DudavaUsageManager\n"
                          "  property var updates: AppUpdateManager\n}\n",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        // Compares addresses: an instance made by the engine itself would have the right type but
        // not follow the one C++ changes.
        QCOMPARE(object->property("app").value<QObject *>(), &LanternfoxApp::shared());
        QCOMPARE(object->property("state").value<QObject *>(), m_state.get());
        QCOMPARE(object->property("usage").value<QObject *>(), &DudavaUsageManager::shared());
        QCOMPARE(object->property("updates").value<QObject *>(), &AppUpdateManager::shared());
    }

    void theSplashCoversTheWindowInBothAppearances()
    {
        // The app stays unconfigured here, which keeps it at the splash while both pictures are
        // taken.
        QQuickWindow *window = loadMainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->size(), QSize(1320, 749));
        QCOMPARE(window->minimumSize(), QSize(1147, 650));
        QCOMPARE(window->title(), QStringLiteral("Mirelo")); // the app's name
        auto *splash = window->findChild<QQuickItem *>(QStringLiteral("splashView"));
        auto *host = window->findChild<QQuickItem *>(QStringLiteral("rootViewHost"));
        QVERIFY(splash && host);
        QVERIFY(splash->isVisible());
        QVERIFY(!host->isVisible());
        // Inactive means the root view is not built at all, not just hidden by its host.
        QVERIFY(!window->findChild<QObject *>(QStringLiteral("rootViewLoader"))
                     ->property("active")
                     .toBool());
        auto *card = window->findChild<QQuickItem *>(QStringLiteral("splashCard"));
        QVERIFY(card);
        QCOMPARE(card->size(), QSizeF(96, 96));
        // (48, 48) is the centre of the 96 by 96 card, so at a width of 1320 its x in the scene
        // must come to 660.
        QTRY_COMPARE(card->mapToScene(QPointF(48, 48)).x(), window->width() / 2.0);

        // The stored appearance drives the colours.
        QCOMPARE(ColorResource::instance()->appearanceMode(), AppearanceMode::Dark);
        QVERIFY(TestSupport::waitForStillPicture(window,
                                                 TestSupport::spinnersIn(window->contentItem())));
        QVERIFY(!TestSupport::saveScreenshot(window, QStringLiteral("SplashView_dark")).isEmpty());
        // Changing the preference is enough: the loaded window takes the new colours without being
        // built again.
        m_state->preferences()->setSelectedAppearanceMode(AppearanceMode::Light);
        QCOMPARE(ColorResource::instance()->appearanceMode(), AppearanceMode::Light);
        QVERIFY(TestSupport::waitForStillPicture(window,
                                                 TestSupport::spinnersIn(window->contentItem())));
        QVERIFY(!TestSupport::saveScreenshot(window, QStringLiteral("SplashView_light")).isEmpty());
        const QImage light = window->grabWindow();
        // The corner lies outside the centred card and shows the plain background.
        QCOMPARE(light.pixelColor(0, 0),
                 ColorResource::value(ColorResource::IvoryDark, AppearanceMode::Light));
    }

    void theRootViewFadesInWhenTheRoutineEnds()
    {
        QQuickWindow *window = loadMainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The shared instance is needed, since that is the one the QML singleton stands for.
        LanternfoxApp &app = LanternfoxApp::shared();
        LanternfoxApp::Environment environment;
        environment.state = m_state.get();
        environment.delays = StartupSequence::Delays::none();
        app.configure(environment);
        QSignalSpy finished(&app, &LanternfoxApp::startupFinished);
        app.windowContentShown();
        QVERIFY(finished.wait(10000));
        auto *splash = window->findChild<QQuickItem *>(QStringLiteral("splashLoader"));
        auto *host = window->findChild<QQuickItem *>(QStringLiteral("rootViewHost"));
        QTRY_VERIFY(!splash->isVisible());
        // Gone, not hidden: what it drew is no longer kept.
        QTRY_VERIFY(!window->findChild<QQuickItem *>(QStringLiteral("splashView")));
        QVERIFY(host->isVisible());
        QCOMPARE(host->opacity(), 1.0);
        QVERIFY(window->findChild<QObject *>(QStringLiteral("rootViewLoader"))
                    ->property("active")
                    .toBool());
    }

    // While the routine waits, the root view is built behind the splash, so the cross-fade
    // does not wait for it; a splash that goes first finds it finished at once.
    void theRootViewIsBuiltBehindTheSplash_data()
    {
        QTest::addColumn<bool>("splashGoesAtOnce");
        QTest::newRow("the routine waits") << false;
        QTest::newRow("the splash goes at once") << true;
    }

    void theRootViewIsBuiltBehindTheSplash()
    {
        QFETCH(bool, splashGoesAtOnce);
        QQuickWindow *window = loadMainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *splash = window->findChild<QQuickItem *>(QStringLiteral("splashLoader"));
        auto *host = window->findChild<QQuickItem *>(QStringLiteral("rootViewHost"));
        QObject *loader = window->findChild<QObject *>(QStringLiteral("rootViewLoader"));
        QVERIFY(splash && host && loader);
        constexpr int loaderReady = 1; // Loader.Ready

        LanternfoxApp &app = LanternfoxApp::shared();
        LanternfoxApp::Environment environment;
        environment.state = m_state.get();
        environment.delays = StartupSequence::Delays::none();
        // One hour is far beyond the 30 second limit below, so the splash cannot go while the
        // loader is being watched.
        if (!splashGoesAtOnce)
            environment.delays.beforeFade = std::chrono::hours(1);
        app.configure(environment);
        // What the splash's end finds, as its bindings have seen it.
        int statusWhenTheSplashWent = -1;
        QObject *rootViewWhenTheSplashWent = nullptr;
        // The loader is sampled inside the signal; looking afterwards would also pass a root view
        // that was finished too late.
        connect(&app, &LanternfoxApp::isShowingSplashChanged, this, [&] {
            statusWhenTheSplashWent = loader->property("status").toInt();
            rootViewWhenTheSplashWent = loader->property("item").value<QObject *>();
        });
        // configure() alone does not start the loading; that waits for windowContentShown().
        QVERIFY(!loader->property("active").toBool());
        app.windowContentShown();

        if (splashGoesAtOnce) {
            QTRY_VERIFY(!app.isShowingSplash());
            QCOMPARE(statusWhenTheSplashWent, loaderReady);
            QVERIFY(rootViewWhenTheSplashWent);
            QCOMPARE(rootViewWhenTheSplashWent->objectName(), QStringLiteral("rootView"));
            QTRY_VERIFY(!splash->isVisible());
            // Same object as before: the root view is not built a second time when the splash has
            // gone.
            QCOMPARE(loader->property("item").value<QObject *>(), rootViewWhenTheSplashWent);
            return;
        }
        // Building the whole root view may take longer than the usual five seconds of
        // QTRY_COMPARE.
        QTRY_COMPARE_WITH_TIMEOUT(loader->property("status").toInt(), loaderReady, 30000);
        QVERIFY(app.isShowingSplash());
        QVERIFY(splash->isVisible());
        QVERIFY(!host->isVisible());
        auto *rootView = loader->property("item").value<QQuickItem *>();
        QVERIFY(rootView);
        // Ready with its contents: the sidebar is there although the host is still hidden.
        QVERIFY(rootView->findChild<QQuickItem *>(QStringLiteral("sidebar")));
    }
};

LANTERNFOX_TEST_MAIN(TestMainWindowView)
#include "tst_MainWindowView.moc"
