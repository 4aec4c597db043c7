#include "AppStateFixture.h"
#include "CastShadow.h"
#include "Contrast.h"
#include "MissingFeatureModules.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

#include "StandinVideoHost.h"
#include "engagement/HowToUseController.h"
#include "engagement/HowToUseVideoCache.h"
#include "platform/DeploymentSettings.h"
#include "platform/FileWriter.h"
#include "platform/UtilityQueue.h"
#include "reviews/EngagementLinks.h"
#include "reviews/MilestoneReviewManager.h"
#include "shell/LaunchAtLoginManager.h"
#include "ui/ColorResource.h"
#include "ui/OverlayPresence.h"
#include "ui/SoftShadowItem.h"

#include <QAudioOutput>
#include <QDir>
#include <QMediaPlayer>
#include <QMutex>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

namespace {

class SwitchableWriter : public FileWriter {
public:
    bool failing = false;
    bool writeFile(const QString &path, const QByteArray &data) override
    {
        return !failing && FileWriter::writeFile(path, data);
    }
};

QString autostartEntry()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/" +
           QString::fromLatin1(APP_BUNDLE_ID) + ".desktop";
}

// The state object the notice reads, over the given login item.
MainViewModel::Services noticeServices(LaunchAtLoginManager &login)
{
    MainViewModel::Services services;
    services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
    services.standardDomain = &UserDefaults::standard();
    services.languageHandler = &LanguageHandler::shared();
    services.notifications = &NotificationCenter::defaultCenter();
    services.launchAtLogin = &login;
    services.loadAllSessions = [] { return QList<RecentChat>{}; };
    services.loadSession = [](const QUuid &) { return std::optional<RecentChat>{}; };
    return services;
}

// Fresh settings and the state object the cards read, shared while it lives; the walkthrough's
// videos point nowhere.
struct CardState {
    const bool wiped = (TestSupport::AppStateFixture::wipeSettings(), true);
    LaunchAtLoginManager login{std::make_shared<SwitchableWriter>(),
                               "/opt/lanternfox/bin/lanternfox"};
    MainViewModel main{noticeServices(login)};

    CardState()
    {
        MainViewModel::setShared(&main);
        HowToUseVideoCache::resetForTesting(
            QList<QUrl>(10, QUrl("http://127.0.0.1:9/dudava/howToUseNew/1.mp4")));
    }
    ~CardState()
    {
        MainViewModel::setShared(nullptr);
        HowToUseVideoCache::resetForTesting();
    }
};

// What f returns, worked out on object's thread (the walkthrough's player lives on its own).
template <class F> auto onThreadOf(QObject *object, F f)
{
    decltype(f()) result{};
    if (object->thread() == QThread::currentThread())
        result = f();
    else
        QMetaObject::invokeMethod(
            object, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

class TestEngagementCards : public QObject {
    Q_OBJECT

    QList<QUrl> opened;
    std::unique_ptr<TestSupport::QmlTestHost> host;

    QQuickItem *load(const QString &qml)
    {
        host = std::make_unique<TestSupport::QmlTestHost>();
        QQuickItem *root =
            host->loadText("import QtQuick\nimport Lanternfox\n" + qml, QSize(900, 700));
        if (!root)
            qWarning("%s", qPrintable(host->lastError()));
        return root;
    }

    QQuickItem *item(const char *name)
    {
        host->window()->grabWindow(); // positions follow changes at the next polish
        return TestSupport::findIn(host->root(), name);
    }

    void shoot(const QString &name)
    {
        for (bool dark : {false, true}) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
            TestSupport::saveScreenshot(host->window(), name + (dark ? "_dark" : "_light"));
        }
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EngagementLinks::setOpenerForTesting([this](const QUrl &url) { opened << url; });
    }

    void init()
    {
        TestSupport::failOnAnyWarning();
        opened.clear();
    }

    void cleanup() { host.reset(); }

    void milestoneCardButtonsEndInDismiss_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("link"); // scheme of the link opened, empty: none
        QTest::addColumn<bool>("silences");
        QTest::newRow("close") << "milestoneCloseButton"
                               << "" << false;
        // The store's pages as the deployment names them (the stand-in's, in tests).
        QTest::newRow("rate") << "milestoneRateButton"
                              << DeploymentSettings::current().storeBase.scheme() << false;
        QTest::newRow("feedback") << "milestoneFeedbackButton"
                                  << "mailto" << false;
        QTest::newRow("don't show again") << "milestoneDontShowButton"
                                          << "" << true;
    }

    void milestoneCardButtonsEndInDismiss()
    {
        QFETCH(QString, button);
        QFETCH(QString, link);
        QFETCH(bool, silences);
        TestSupport::AppStateFixture::wipeSettings();
        QVERIFY(load(
            "Item { property int dismissed: 0\n"
            "  MilestoneReviewPopup { milestoneCount: 10000; onDismiss: parent.dismissed++ } }"));
        QVERIFY(item("milestoneCountText")->property("text").toString().contains("10,000"));
        if (button == "milestoneCloseButton")
            shoot("milestone_card");

        // The backdrop does nothing.
        host->clickAt(QPoint(10, 10));
        QCOMPARE(host->root()->property("dismissed").toInt(), 0);

        host->click(item(qPrintable(button)));
        QCOMPARE(host->root()->property("dismissed").toInt(), 1);
        QCOMPARE(opened.size(), link.isEmpty() ? 0 : 1);
        if (!link.isEmpty())
            QCOMPARE(opened.first().scheme(), link);
        if (link == "mailto")
            QVERIFY(opened.first().toString().contains("10,000 actions"));

        // Dismissed: the next milestone is not announced.
        QList<QVariantMap> posted;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(
            MilestoneReviewManager::milestoneReachedNotification, &context,
            [&](const Notification &n) { posted << n.userInfo; });
        UserDefaults::settingsSuite().setValue("milestoneReviewInitialized", true);
        UserDefaults::settingsSuite().setValue("searchQueriesCount", 150);
        MilestoneReviewManager::recordAction();
        QCoreApplication::processEvents();
        QCOMPARE(posted.isEmpty(), silences);
    }

    void launchNoticeSwitchUsesTheRealAutostartEntry()
    {
        TestSupport::AppStateFixture::wipeSettings();
        auto writer = std::make_shared<SwitchableWriter>();
        LaunchAtLoginManager login(writer, "/opt/lanternfox/bin/lanternfox");
        MainViewModel main(noticeServices(login));
        MainViewModel::setShared(&main);
        main.updateLaunchAtLogin(true);
        QVERIFY(QFile::exists(autostartEntry()));
        QVERIFY(load("Item { property int dismissed: 0\n"
                     "  LaunchAtLoginIntroPopup { onDismiss: parent.dismissed++ } }"));
        QVERIFY(item("launchAtLoginMessage")->property("text").toString().contains("log in."));
        shoot("launch_at_login_notice");
        QQuickItem *toggle = item("launchAtLoginSwitch");
        QVERIFY(toggle->property("checked").toBool());

        host->click(toggle);
        QVERIFY(!main.preferences()->launchAtLogin());
        QVERIFY(!toggle->property("checked").toBool());
        QVERIFY(!QFile::exists(autostartEntry()));

        // A write that fails: the alert, and the switch shows the real state.
        writer->failing = true;
        host->click(toggle);
        QVERIFY(main.showAlert());
        QCOMPARE(main.alertTitle(), QStringLiteral("Couldn't Update Setting"));
        QVERIFY(!toggle->property("checked").toBool());
        QCOMPARE(host->root()->property("dismissed").toInt(), 0);

        host->clickAt(QPoint(10, 10));
        QCOMPARE(host->root()->property("dismissed").toInt(), 0);
        host->click(item("launchAtLoginGotItButton"));
        QCOMPARE(host->root()->property("dismissed").toInt(), 1);
        host.reset();
        MainViewModel::setShared(nullptr);
    }

    // The notice's switch is the settings page's one, and reads at 3:1 or more on its row, its
    // knob on its track, on and off, light and dark (its own switch once had an off track of
    // 1.23:1 on the light row).
    void launchNoticeSwitchReadsOnItsRow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void launchNoticeSwitchReadsOnItsRow()
    {
        QFETCH(bool, dark);
        TestSupport::AppStateFixture::wipeSettings();
        ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                          : AppearanceMode::Light);
        LaunchAtLoginManager login(std::make_shared<SwitchableWriter>(),
                                   "/opt/lanternfox/bin/lanternfox");
        MainViewModel main(noticeServices(login));
        MainViewModel::setShared(&main);
        main.updateLaunchAtLogin(true);
        QVERIFY(load("LaunchAtLoginIntroPopup {}"));
        QQuickItem *toggle = item("launchAtLoginSwitch");
        QVERIFY(toggle);
        QVERIFY2(QString(toggle->metaObject()->className()).startsWith("AppSwitch"),
                 toggle->metaObject()->className());
        const QColor row = item("launchAtLoginSwitchRow")->property("color").value<QColor>();
        QCOMPARE(row, ColorResource::instance()->ivoryDark());
        for (bool on : {true, false}) {
            QCOMPARE(toggle->property("checked").toBool(), on);
            const QColor track = toggle->property("color").value<QColor>();
            const QColor knob =
                TestSupport::findIn(toggle, "switchKnob")->property("color").value<QColor>();
            QCOMPARE(track.alphaF(), 1.0);
            QCOMPARE(knob.alphaF(), 1.0);
            QVERIFY2(TestSupport::contrast(track, row) >= 3.0, on ? "track on" : "track off");
            QVERIFY2(TestSupport::contrast(knob, track) >= 3.0, on ? "knob on" : "knob off");
            if (on)
                host->click(toggle);
        }
        QVERIFY(!main.preferences()->launchAtLogin());
        TestSupport::saveScreenshot(host->window(), dark ? "launch_at_login_switch_off_dark"
                                                         : "launch_at_login_switch_off_light");
        host.reset();
        MainViewModel::setShared(nullptr);
        ColorResource::instance()->resetForTesting();
    }

    // The launch notice and the walkthrough cast the shared card shadow, drawn in both
    // appearances (a flat halo a few points wide once stood for it); the notice's power
    // symbol is 24.
    void cardsCastTheSharedShadow_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QString>("card");
        QTest::newRow("launch notice") << "LaunchAtLoginIntroPopup {}"
                                       << "launchAtLoginCard";
        QTest::newRow("walkthrough") << "HowToUseView {}"
                                     << "howToUseCard";
    }
    void cardsCastTheSharedShadow()
    {
        QFETCH(QString, qml);
        QFETCH(QString, card);
        const CardState state;
        const auto restore = qScopeGuard([this] {
            host.reset();
            ColorResource::instance()->resetForTesting();
        });
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        QVERIFY(load(qml));
        QQuickItem *cardItem = item(qPrintable(card));
        QVERIFY(cardItem);
        const TestSupport::LightAndDark pictures =
            TestSupport::saveLightAndDark(host->window(), card + "_shadow", [](bool dark) {
                ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                                  : AppearanceMode::Light);
            });
        const QString fault = TestSupport::cardShadowFault(
            pictures.light, cardItem->mapRectToScene(cardItem->boundingRect()), {5, 5});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (card == "launchAtLoginCard")
            QCOMPARE(item("launchAtLoginSymbol")->size(), QSizeF(24, 24));
    }

    // A card over the window takes every click and key its controls leave: typing reaches no
    // field behind it, and a click on its backdrop reaches nothing under it.
    void aCardTakesWhatItsControlsLeave_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::newRow("launch notice") << "LaunchAtLoginIntroPopup {}";
        QTest::newRow("walkthrough") << "HowToUseView {}";
        QTest::newRow("milestone") << "MilestoneReviewPopup { milestoneCount: 10000 }";
        QTest::newRow("review request") << "ReviewPromptPopup {}";
    }
    void aCardTakesWhatItsControlsLeave()
    {
        QFETCH(QString, qml);
        const CardState state;
        const auto restore = qScopeGuard([this] { host.reset(); });
        QVERIFY(load("Item { id: behind; property int clicks: 0; property bool showCard: false\n"
                     "  TextInput { objectName: 'behindField'; width: 300; height: 40 }\n"
                     "  MouseArea { anchors.fill: parent; onClicked: behind.clicks++ }\n"
                     "  Loader { objectName: 'cardLoader'; anchors.fill: parent\n"
                     "    active: behind.showCard; sourceComponent: Component { " +
                     qml + " } } }"));
        QQuickItem *field = item("behindField");
        field->forceActiveFocus();
        QVERIFY(host->typeText("a"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("a"));
        QVERIFY(host->clickAt(QPoint(10, 10)));
        QCOMPARE(host->root()->property("clicks").toInt(), 1);

        host->root()->setProperty("showCard", true);
        QTRY_VERIFY(item("cardLoader")->property("item").value<QQuickItem *>());
        QVERIFY(host->waitForSettledScene());
        QVERIFY(host->typeText("zz"));
        QVERIFY(host->pressKey(Qt::Key_Return));
        QCOMPARE(field->property("text").toString(), QStringLiteral("a"));
        QVERIFY(host->clickAt(QPoint(10, 10)));
        QCOMPARE(host->root()->property("clicks").toInt(), 1);
        QVERIFY(host->root()->property("showCard").toBool());
        // It counts as an overlay wherever it is drawn, so the window's key rules stand aside.
        QVERIFY(OverlayPresence::anyShownIn(host->window()));
    }

    void walkthroughStepsThroughOffline()
    {
        // Nothing cached, and a host that is not there: every step still walks.
        HowToUseVideoCache::resetForTesting(
            QList<QUrl>(10, QUrl("http://127.0.0.1:9/dudava/howToUseNew/1.mp4")));
        QVERIFY(load("Item { property int closed: 0\n"
                     "  HowToUseView { onClose: parent.closed++ } }"));
        QCOMPARE(item("howToUseCounter")->property("text").toString(), QStringLiteral("1/10"));
        QVERIFY(!item("howToUseBackButton")->isVisible());
        QCOMPARE(item("howToUseNextButton")->width(),
                 item("howToUseNextButton")->parentItem()->width());
        QTRY_COMPARE(item("howToUseStep0")->width(), 20.0);
        QTRY_COMPARE(item("howToUseStep1")->width(), 8.0);
        shoot("how_to_use");

        host->click(item("howToUseNextButton"));
        QCOMPARE(item("howToUseCounter")->property("text").toString(), QStringLiteral("2/10"));
        QVERIFY(item("howToUseBackButton")->isVisible());
        host->click(item("howToUseBackButton"));
        QCOMPARE(item("howToUseCounter")->property("text").toString(), QStringLiteral("1/10"));
        QVERIFY(!item("howToUseBackButton")->isVisible());

        host->clickAt(QPoint(10, 10)); // backdrop
        for (int i = 0; i < 9; ++i)
            host->click(item("howToUseNextButton"));
        QCOMPARE(item("howToUseCounter")->property("text").toString(), QStringLiteral("10/10"));
        QCOMPARE(item("howToUseNextLabel")->property("text").toString(),
                 QStringLiteral("You're all set."));
        QCOMPARE(host->root()->property("closed").toInt(), 0);
        host->click(item("howToUseNextButton"));
        QCOMPARE(host->root()->property("closed").toInt(), 1);
        HowToUseVideoCache::resetForTesting();
    }

    // The start draws the walkthrough card's shadow ahead on a worker: shown in a window of the
    // usual size, the card finds it made and its first frame draws none (drawing it took the
    // main thread tens of milliseconds).
    void walkthroughShadowIsDrawnAhead()
    {
        const CardState state;
        HowToUseController::prepareAhead();
        UtilityQueue::pool().waitForDone();
        const int drawn = SoftShadowItem::drawnCount();
        QVERIFY(load("HowToUseView {}"));
        host->window()->grabWindow();
        QVERIFY(item("howToUseCard"));
        QCOMPARE(SoftShadowItem::drawnCount(), drawn);
        host.reset();
    }

    // Each step starts on an empty ivoryDark area, frames of the last clip still on their way
    // included, and stays so when its own clip cannot load (not cached, host away).
    void walkthroughStepReplacesThePicture()
    {
        QList<QUrl> unreachable;
        for (int i = 1; i <= 10; ++i)
            unreachable << QUrl(QString("http://127.0.0.1:9/dudava/howToUseNew/%1.mp4").arg(i));
        HowToUseVideoCache::resetForTesting(unreachable);
        QVERIFY(load("HowToUseView {}"));
        QQuickItem *box = item("howToUseVideo");
        QTRY_VERIFY(box->property("videoSink").value<QVideoSink *>());
        auto *sink = box->property("videoSink").value<QVideoSink *>();
        auto *controller = host->root()->findChild<HowToUseController *>();
        QVERIFY(controller);

        const auto redFrame = [] {
            QVideoFrame frame(QVideoFrameFormat(QSize(64, 36), QVideoFrameFormat::Format_BGRX8888));
            if (frame.map(QVideoFrame::WriteOnly)) {
                for (int i = 0; i + 3 < frame.mappedBytes(0); i += 4)
                    memcpy(frame.bits(0) + i, "\x00\x00\xff\xff", 4);
                frame.unmap();
            }
            return frame;
        };
        sink->setVideoFrame(redFrame());
        QTRY_VERIFY(box->property("hasFrame").toBool());
        // A frame the player's thread handed over that has not reached the view yet.
        std::unique_ptr<QThread> player(QThread::create([&] { sink->setVideoFrame(redFrame()); }));
        player->start();
        QVERIFY(player->wait());

        controller->next();
        QVERIFY(!box->property("hasFrame").toBool());
        // The frame that was on its way is not shown either.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!box->property("hasFrame").toBool());
        QTRY_COMPARE(item("howToUseStep1")->width(), 20.0); // a settled step for the pictures
        const QPointF centre = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
        for (bool dark : {false, true}) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
            const QImage shot = host->window()->grabWindow();
            const qreal scale = shot.width() / qreal(host->window()->width());
            QCOMPARE(shot.pixelColor(int(centre.x() * scale), int(centre.y() * scale)),
                     ColorResource::instance()->ivoryDark());
            TestSupport::saveScreenshot(host->window(), dark ? "how_to_use_unloaded_step_dark"
                                                             : "how_to_use_unloaded_step_light");
        }
        ColorResource::instance()->resetForTesting();
        HowToUseVideoCache::resetForTesting();
    }

    // A walkthrough built out of sight (the window builds it ahead and keeps it hidden between
    // showings) plays nothing there. Shown, it plays the first step's clip; hidden after some
    // steps, it stops and is back at the first step, the step indicator with it, so the next
    // showing starts there with that clip from its start.
    void walkthroughPlaysOnlyWhileShown()
    {
        QList<QUrl> urls;
        for (int i = 1; i <= 10; ++i)
            urls << QUrl(QString("http://127.0.0.1:9/dudava/howToUseNew/%1.mp4").arg(i));
        HowToUseVideoCache::resetForTesting(urls);
        const auto reset = qScopeGuard([] { HowToUseVideoCache::resetForTesting(); });
        QVERIFY(load("HowToUseView { visible: false }"));
        QTRY_VERIFY(host->root()->property("player").value<QMediaPlayer *>());
        auto *player = host->root()->property("player").value<QMediaPlayer *>();
        // What the player was asked to open, in order, as it is asked (on its own thread).
        auto asked = std::make_shared<QList<QUrl>>();
        auto mutex = std::make_shared<QMutex>();
        connect(
            player, &QMediaPlayer::sourceChanged, player,
            [asked, mutex](const QUrl &url) {
                QMutexLocker lock(mutex.get());
                asked->append(url);
            },
            Qt::DirectConnection);
        // Everything asked of the player so far has reached it (its thread takes requests in
        // order).
        const auto source = [player] {
            return onThreadOf(player, [player] { return player->source(); });
        };
        const auto askedSoFar = [&] {
            source();
            QMutexLocker lock(mutex.get());
            return *asked;
        };
        QCOMPARE(source(), QUrl());

        host->root()->setVisible(true);
        QCOMPARE(source(), urls.at(0));
        auto *controller = host->root()->findChild<HowToUseController *>();
        QVERIFY(controller);
        controller->next();
        controller->next();
        QCOMPARE(source(), urls.at(2));
        QTRY_COMPARE(item("howToUseStep2")->width(), 20.0);

        host->root()->setVisible(false);
        QCOMPARE(source(), QUrl());
        QCOMPARE(item("howToUseCounter")->property("text").toString(), QStringLiteral("1/10"));
        // The indicator is back at once: nothing moves on screen at the next showing.
        QCOMPARE(item("howToUseStep0")->width(), 20.0);
        QCOMPARE(item("howToUseStep2")->width(), 8.0);
        const qsizetype before = askedSoFar().size();
        host->root()->setVisible(true);
        QCOMPARE(item("howToUseStep0")->width(), 20.0);
        // Opened afresh, so it plays from its start.
        QCOMPARE(source(), urls.at(0));
        QCOMPARE(askedSoFar().mid(before), QList<QUrl>{urls.at(0)});
    }

    // The step capsules change colour in the same animation as their width: at the step
    // change both still show the last step, and both end on the new one.
    void walkthroughCapsuleColourMovesWithItsWidth()
    {
        HowToUseVideoCache::resetForTesting(
            QList<QUrl>(10, QUrl("http://127.0.0.1:9/dudava/howToUseNew/1.mp4")));
        QVERIFY(load("HowToUseView {}"));
        QQuickItem *first = item("howToUseStep0");
        QQuickItem *second = item("howToUseStep1");
        const auto colour = [](QQuickItem *capsule) {
            return capsule->property("color").value<QColor>().rgba();
        };
        const QRgb current = colour(first);
        const QRgb other = colour(second);
        QCOMPARE(current, ColorResource::instance()->brandBase().rgba());
        QVERIFY(other != current);

        host->root()->findChild<HowToUseController *>()->next();
        QCOMPARE(first->width(), 20.0);
        QCOMPARE(colour(first), current);
        QCOMPARE(second->width(), 8.0);
        QCOMPARE(colour(second), other);

        QTRY_COMPARE(second->width(), 20.0);
        QTRY_COMPARE(colour(second), current);
        QTRY_COMPARE(first->width(), 8.0);
        QTRY_COMPARE(colour(first), other);
        HowToUseVideoCache::resetForTesting();
    }

    void walkthroughPlaysTheCachedClipSilentAndLooping()
    {
        const QByteArray clip = StandinVideoHost::makeClip(1);
        if (clip.isEmpty())
            QSKIP("ffmpeg is not installed");
        HowToUseVideoCache::resetForTesting(
            QList<QUrl>(10, QUrl("http://127.0.0.1:9/dudava/howToUseNew/1.mp4")));
        QFile file(HowToUseVideoCache::cacheDirectory() + "/1.mp4");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(clip);
        file.close();
        QVERIFY(load("HowToUseView {}"));
        QTRY_VERIFY(host->root()->property("player").value<QMediaPlayer *>());
        auto *player = host->root()->property("player").value<QMediaPlayer *>();
        const auto state = [player] {
            return onThreadOf(player, [player] { return player->playbackState(); });
        };
        QTRY_COMPARE(onThreadOf(player, [player] { return player->source(); }),
                     QUrl::fromLocalFile(file.fileName()));
        QVERIFY(!onThreadOf(player, [player] { return player->audioOutput(); })); // silent
        QTRY_COMPARE(state(), QMediaPlayer::PlayingState);
        // At its end the clip starts over and plays on: the position comes back from near the
        // end to the beginning. Watched on the player's thread.
        auto furthest = std::make_shared<qint64>(0);
        auto startedOver = std::make_shared<std::atomic<bool>>(false);
        connect(
            player, &QMediaPlayer::positionChanged, player,
            [player, furthest, startedOver](qint64 position) {
                if (*furthest > player->duration() / 2 && position < *furthest / 2)
                    *startedOver = true;
                *furthest = std::max(*furthest, position);
            },
            Qt::DirectConnection);
        // The first step's frames reach the view, not only the player.
        auto *video = qobject_cast<QObject *>(item("howToUseVideo"));
        QVERIFY(video);
        auto *sink = video->property("videoSink").value<QVideoSink *>();
        QVERIFY(sink);
        QTRY_VERIFY(onThreadOf(sink, [sink] { return sink->videoFrame().isValid(); }));
        // Drawn under the software scene graph: the box shows the clip's many colours, not
        // the card's one.
        QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
        QQuickItem *box = item("howToUseVideo");
        QTRY_VERIFY(box->property("hasFrame").toBool());
        const QRectF area = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        QVERIFY(area.width() > 40 && area.height() > 40);
        auto coloursInBox = [&] {
            const QImage shot = host->window()->grabWindow();
            const qreal scale = shot.width() / qreal(host->window()->width());
            QSet<QRgb> colours;
            for (int y = int(area.top()) + 10; y < int(area.bottom()) - 10; y += 4)
                for (int x = int(area.left()) + 10; x < int(area.right()) - 10; x += 4)
                    colours.insert(shot.pixel(int(x * scale), int(y * scale)));
            return colours.size();
        };
        QTRY_VERIFY(coloursInBox() > 8);
        TestSupport::saveScreenshot(host->window(), "walkthrough_software_video");
        // A one-second clip: played through however slowly the machine decodes it.
        QTRY_VERIFY_WITH_TIMEOUT(*startedOver, 60000);
        QTRY_COMPARE(state(), QMediaPlayer::PlayingState);
        HowToUseVideoCache::resetForTesting();
    }

    // The media backend opens, seeks and starts a clip over on the thread that asks it to,
    // reading the file there: the main thread never asks, through the steps, the clip's
    // restarts at its end, closing and opening again.
    void walkthroughPlayerNeverRunsOnTheMainThread()
    {
        const QByteArray clip = StandinVideoHost::makeClip(1);
        if (clip.isEmpty())
            QSKIP("ffmpeg is not installed");
        QList<QUrl> unreachable;
        for (int i = 1; i <= 10; ++i)
            unreachable << QUrl(QString("http://127.0.0.1:9/dudava/howToUseNew/%1.mp4").arg(i));
        HowToUseVideoCache::resetForTesting(unreachable);
        QStringList files;
        for (int i = 1; i <= 2; ++i) {
            QFile file(HowToUseVideoCache::cacheDirectory() + QString("/%1.mp4").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(clip);
            files << file.fileName();
        }
        // What the player was asked and on which threads, as its signals come (at once, on
        // the thread that asks).
        struct Calls {
            QMutex mutex;
            QSet<QThread *> threads;
            QList<QUrl> sources;
            qint64 furthest = 0;
            int restarts = 0;
        };
        for (int opening = 1; opening <= 2; ++opening) {
            QVERIFY(load("HowToUseView {}"));
            QTRY_VERIFY(host->root()->property("player").value<QMediaPlayer *>());
            auto *player = host->root()->property("player").value<QMediaPlayer *>();
            auto calls = std::make_shared<Calls>();
            const auto note = [calls](auto change) {
                QMutexLocker lock(&calls->mutex);
                calls->threads.insert(QThread::currentThread());
                change(*calls);
            };
            connect(
                player, &QMediaPlayer::sourceChanged, player,
                [note](const QUrl &url) { note([&](Calls &c) { c.sources << url; }); },
                Qt::DirectConnection);
            connect(
                player, &QMediaPlayer::playbackStateChanged, player,
                [note] { note([](Calls &) {}); }, Qt::DirectConnection);
            connect(
                player, &QMediaPlayer::mediaStatusChanged, player, [note] { note([](Calls &) {}); },
                Qt::DirectConnection);
            connect(
                player, &QMediaPlayer::positionChanged, player,
                [note, player](qint64 position) {
                    note([&](Calls &c) {
                        if (c.furthest > player->duration() / 2 && position < c.furthest / 2)
                            ++c.restarts;
                        c.furthest = std::max(c.furthest, position);
                    });
                },
                Qt::DirectConnection);
            const auto lastSource = [calls] {
                QMutexLocker lock(&calls->mutex);
                return calls->sources.value(calls->sources.size() - 1);
            };
            const auto startedOver = [calls] {
                QMutexLocker lock(&calls->mutex);
                return calls->restarts >= 1;
            };
            auto *controller = host->root()->findChild<HowToUseController *>();
            QVERIFY(controller);
            controller->next();
            QTRY_COMPARE(lastSource(), QUrl::fromLocalFile(files[1]));
            controller->back();
            QTRY_COMPARE(lastSource(), QUrl::fromLocalFile(files[0]));
            {
                QMutexLocker lock(&calls->mutex); // the step back is no restart
                calls->furthest = calls->restarts = 0;
            }
            // A one-second clip: played through however slowly the machine decodes it.
            QTRY_VERIFY_WITH_TIMEOUT(startedOver(), 60000);
            controller->close(); // the player lets go of its clip
            QTRY_COMPARE(lastSource(), QUrl());
            QMutexLocker lock(&calls->mutex);
            QVERIFY2(
                !calls->threads.contains(QThread::currentThread()),
                qPrintable(QString("opening %1: the player ran on the main thread").arg(opening)));
        }
        host.reset();
        for (const QString &file : files) // later tests find these steps uncached
            QFile::remove(file);
        HowToUseVideoCache::resetForTesting();
    }

    // Frames handed to the video box's sink are painted under the software scene graph, in
    // their colours, whatever the decoder's pixel layout.
    void videoBoxPaintsFramesUnderTheSoftwareRenderer_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QList<QByteArray>>("planes"); // byte pattern repeated over each plane
        QTest::addColumn<QColor>("expected");
        // Red in studio-range Y'CbCr (BT.601): Y 81, Cb 90, Cr 240.
        QTest::newRow("planar 4:2:0")
            << int(QVideoFrameFormat::Format_YUV420P) << QList<QByteArray>{"\x51", "\x5a", "\xf0"}
            << QColor(254, 0, 0);
        QTest::newRow("interleaved 4:2:0")
            << int(QVideoFrameFormat::Format_NV12) << QList<QByteArray>{"\x51", "\x5a\xf0"}
            << QColor(254, 0, 0);
        QTest::newRow("packed RGB")
            << int(QVideoFrameFormat::Format_BGRX8888)
            << QList<QByteArray>{QByteArray("\x00\xff\x00\xff", 4)} << QColor(0, 255, 0);
    }

    void videoBoxPaintsFramesUnderTheSoftwareRenderer()
    {
        QFETCH(int, format);
        QFETCH(QList<QByteArray>, planes);
        QFETCH(QColor, expected);
        HowToUseVideoCache::resetForTesting(
            QList<QUrl>(10, QUrl("http://127.0.0.1:9/dudava/howToUseNew/1.mp4")));
        QVERIFY(load("HowToUseView {}"));
        QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
        QQuickItem *box = item("howToUseVideo");
        QVERIFY(box);
        QTRY_VERIFY(box->property("videoSink").value<QVideoSink *>());
        auto *sink = box->property("videoSink").value<QVideoSink *>();

        QVideoFrame frame(QVideoFrameFormat(QSize(64, 36), QVideoFrameFormat::PixelFormat(format)));
        QVERIFY(frame.map(QVideoFrame::WriteOnly));
        QCOMPARE(frame.planeCount(), int(planes.size()));
        for (int plane = 0; plane < frame.planeCount(); ++plane)
            for (int i = 0; i < frame.mappedBytes(plane); ++i)
                frame.bits(plane)[i] = uchar(planes[plane][i % planes[plane].size()]);
        frame.unmap();
        sink->setVideoFrame(frame);
        QTRY_VERIFY(box->property("hasFrame").toBool());

        const QPointF centre = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
        const auto colourAtCentre = [&] {
            const QImage shot = host->window()->grabWindow();
            const qreal scale = shot.width() / qreal(host->window()->width());
            return QColor(shot.pixel(int(centre.x() * scale), int(centre.y() * scale)));
        };
        const auto near = [&](const QColor &c) {
            return qAbs(c.red() - expected.red()) <= 3 && qAbs(c.green() - expected.green()) <= 3 &&
                   qAbs(c.blue() - expected.blue()) <= 3;
        };
        QTRY_VERIFY2(near(colourAtCentre()), qPrintable(colourAtCentre().name()));
        HowToUseVideoCache::resetForTesting();
    }

    void videoBoxWithoutTheVideoModuleStaysEmpty()
    {
        HowToUseVideoCache::resetForTesting(
            QList<QUrl>(10, QUrl("http://127.0.0.1:9/dudava/howToUseNew/1.mp4")));
        {
            TestSupport::MissingFeatureModules missing;
            QVERIFY(load("HowToUseView {}"));
        }
        QQuickItem *box = item("howToUseVideo");
        QVERIFY(box);
        QCOMPARE(box->property("videoSink").value<QObject *>(), nullptr);
        QVERIFY(!box->property("hasFrame").toBool());
        QVERIFY(item("howToUseVideoArea")->isVisible());
        HowToUseVideoCache::resetForTesting();
    }
};

LANTERNFOX_TEST_MAIN(TestEngagementCards)
#include "tst_EngagementCards.moc"
