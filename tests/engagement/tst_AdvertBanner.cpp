/*
 * Follows the advert strip from its configuration to what is drawn, played and opened. Tests that
 * need a server call startStandin(), then putAdvert(), which waits until the shared configuration
 * service reports the new values, and finally stopStandin(). In between they look either at a bare
 * model or at a QML scene whose parts are found by name. Region, link opener, appearance and
 * configuration service are shared by the whole process, so a test has to put back what it
 * changed. The contentAndVisibility table needs no server and works on decoded configurations
 * alone.
 */
#include "AppStateFixture.h"
#include "Contrast.h"
#include "EncodedImage.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "StandinEnvironment.h"
#include "TestEnvironment.h"

#include "StandinConfigDatabase.h"
#include "StandinMediaHost.h"
#include "StandinServer.h"
#include "backend/RemoteConfigurationService.h"
#include "engagement/AdvertBannerModel.h"
#include "reviews/EngagementLinks.h"
#include "ui/ColorResource.h"
#include "ui/RemoteImageSource.h"
#include <QAnimationDriver>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QWindow>

#include <QImage>
#include <QJsonDocument>

namespace {

// The subtitle follows from the title, so a test can tell adverts apart by title alone. The
// default action is the link that the tap checks later expect in `opened`.
QJsonObject advert(const QString &title, const QStringList &countries,
                   const QString &action = "https://example.org/")
{
    return QJsonObject{{"advertTitle", title},
                       {"advertSubTitle", title + " subtitle"},
                       {"advertImageURL", "https://example.org/a.png"},
                       {"advertActionURL", action},
                       {"countries", QJsonArray::fromStringList(countries)}};
}

// Uses the same decoding as putAdvert(), so the table is tested on adverts as they come out of
// JSON.
AdvertConfiguration config(const QJsonArray &adverts, bool show = true)
{
    return AdvertConfiguration::decode(QJsonObject{{"showAdvert", show}, {"adverts", adverts}});
}

// Moves the application's animations only when told, by the given time. A long animation of
// its own keeps it running, so that no time passes between two steps, whatever the load.
class SteppedAnimations : public QAnimationDriver {
public:
    // The driver is installed before the animation that keeps it running is started, so that this
    // animation too takes its time from elapsed().
    SteppedAnimations()
    {
        install();
        m_keepRunning.setStartValue(0.0);
        m_keepRunning.setEndValue(1.0);
        // About 24 days in milliseconds, so the steps of a test never bring this animation to its
        // end.
        m_keepRunning.setDuration(std::numeric_limits<int>::max());
        m_keepRunning.start();
    }
    // Undoes the constructor in reverse: the animation stops while its driver is still installed,
    // and later animations run on Qt's own timing again.
    ~SteppedAnimations() override
    {
        m_keepRunning.stop();
        uninstall();
    }
    qint64 elapsed() const override { return m_time; }
    // The time has to move before advance(), which makes the running animations read elapsed(). A
    // step of 0 delivers a frame without any time passing.
    void step(int msecs)
    {
        m_time += msecs;
        advance();
    }

private:
    qint64 m_time = 0;
    QVariantAnimation m_keepRunning;
};

} // namespace

class TestAdvertBanner : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinServer> server;
    std::unique_ptr<TestSupport::StandinEnvironment> environment;
    // Taken from `server` in startStandin() and not owned here, so it must not be used once
    // stopStandin() has reset the server.
    StandinConfigDatabase *db = nullptr;
    std::unique_ptr<TestSupport::AppStateFixture> state;
    std::unique_ptr<TestSupport::QmlTestHost> host;
    // Links handed to the opener, in order. init() empties the list before each test, and a test
    // empties it again where it starts a new check of taps.
    QList<QUrl> opened;

    // Stores the configuration and returns once the service reports it, so a caller can check the
    // outcome straight away. The node must hold at least one advert, because the wait reads the
    // first one.
    void putAdvert(const QJsonObject &node)
    {
        db->put("Web/AdvertConfiguration", node);
        const AdvertConfiguration wanted = AdvertConfiguration::decode(node);
        QTRY_VERIFY([&] {
            // Both switches, the number of adverts and the first link are compared. A change in
            // something else, such as the picture's address alone, does not hold up the return, so
            // the caller has to wait for its effect. The sizes are compared before first() is
            // called on the received list, which may still be empty.
            const AdvertConfiguration now = RemoteConfigurationService::shared().advertConfig();
            return now.showAdvert == wanted.showAdvert &&
                   now.showTextButton == wanted.showTextButton &&
                   now.adverts.size() == wanted.adverts.size() &&
                   now.adverts.first().advertActionURL == wanted.adverts.first().advertActionURL;
        }());
    }

    // Null when there is no loader or it holds no item. The item goes away on the settings screen
    // and is built anew afterwards, so look it up again instead of keeping the pointer across a
    // screen change.
    QQuickItem *strip() const
    {
        QQuickItem *loader = host->find("advertStrip");
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }
    QQuickItem *stripPart(const char *name) const
    {
        // Grabbing renders a frame, which also carries out pending layout, so the part is found
        // with its current geometry.
        host->window()->grabWindow();
        return strip() ? TestSupport::findIn(strip(), name) : nullptr;
    }

    // The strip on its own in a small window.
    bool showBannerAlone()
    {
        host = std::make_unique<TestSupport::QmlTestHost>();
        if (host->loadText("import QtQuick\nimport Lanternfox\nItem { AdvertBanner { y: 40 } }",
                           QSize(600, 140)))
            return true;
        qWarning() << host->lastError();
        return false;
    }

    // The stand-in serves the configuration and a picture of one colour as "advert.png"; the
    // strip resolves its advert for the United States and its taps land in `opened`.
    bool startStandin(const QColor &pictureColour)
    {
        server = std::make_unique<StandinServer>();
        if (!server->listen())
            return false;
        db = server->module<StandinConfigDatabase>();
        // With a single colour, any pixel of the picture that differs from it comes from something
        // drawn on top, wherever the picture is cropped or scaled.
        QImage image(64, 16, QImage::Format_RGB32);
        image.fill(pictureColour);
        server->module<StandinMediaHost>()->put("advert.png", TestSupport::encodedImage(image),
                                                "image/png");
        environment = std::make_unique<TestSupport::StandinEnvironment>(
            *server, TestSupport::StandinEnvironment::ConfigDatabase);
        RemoteConfigurationService::resetSharedForTesting();
        AdvertBannerModel::setRegionForTesting(QStringLiteral("US"));
        // The opener captures this object, which is why stopStandin() replaces it with an empty
        // one.
        EngagementLinks::setOpenerForTesting([this](const QUrl &url) { opened << url; });
        return true;
    }
    void stopStandin()
    {
        // The scene goes first, as it uses the application state; the environment goes before the
        // server it was built on.
        host.reset();
        state.reset();
        RemoteConfigurationService::resetSharedForTesting();
        environment.reset();
        server.reset();
        AdvertBannerModel::setRegionForTesting(std::nullopt);
        EngagementLinks::setOpenerForTesting({});
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        opened.clear();
    }

    // An animated picture costs nothing while its window is off screen.
    void animationPlaysOnlyWhileTheWindowShows()
    {
        QVERIFY(startStandin(QColor("#3a6ea5")));
        putAdvert(
            QJsonObject{{"showAdvert", true}, {"adverts", QJsonArray{advert("Notes", {"US"})}}});
        AdvertBannerModel model;
        // Watches from before the first window is set, so the total at the end covers each change
        // of the test.
        QSignalSpy plays(&model, &AdvertBannerModel::playsAnimationChanged);
        QVERIFY(!model.playsAnimation()); // no window
        auto window = std::make_unique<QWindow>();
        window->resize(200, 100);
        model.setWindow(window.get());
        QVERIFY(!model.playsAnimation()); // not shown yet
        window->show();
        QTRY_VERIFY(model.playsAnimation());
        window->showMinimized();
        QTRY_VERIFY(!model.playsAnimation());
        window->showNormal();
        QTRY_VERIFY(model.playsAnimation());
        window->hide();
        QTRY_VERIFY(!model.playsAnimation());
        window->show();
        QTRY_VERIFY(model.playsAnimation());
        // The window is destroyed while the animation plays. The plain check, without a wait,
        // demands that the model notices at once.
        window.reset();
        QVERIFY(!model.playsAnimation());
        // Shown, minimized, restored, hidden, shown, destroyed: six changes and one signal for
        // each. A repeated signal without a change would raise the count.
        QCOMPARE(plays.size(), 6);
        stopStandin();
    }

    // A strip closed or switched off stops its picture: its frames would keep the window
    // drawing at rest.
    void animationStopsWithTheStrip()
    {
        QVERIFY(startStandin(QColor("#3a6ea5")));
        QJsonObject node{{"showAdvert", true}, {"adverts", QJsonArray{advert("Notes", {"US"})}}};
        putAdvert(node);
        auto window = std::make_unique<QWindow>();
        window->resize(200, 100);
        window->show();
        {
            // The inner scope destroys the model before its window, the opposite order to the test
            // above.
            AdvertBannerModel model;
            model.setWindow(window.get());
            QTRY_VERIFY(model.playsAnimation());
            node["showAdvert"] = false;
            putAdvert(node);
            // No waiting here: by the time putAdvert() sees the new values in the service, the
            // model must have followed them.
            QVERIFY(!model.shouldShow());
            QVERIFY(!model.playsAnimation());
            node["showAdvert"] = true;
            putAdvert(node);
            QVERIFY(model.playsAnimation());
            // The configuration still has the strip switched on, so closing alone must be enough
            // to stop the picture.
            model.close();
            QVERIFY(!model.playsAnimation());
        }
        window.reset();
        stopStandin();
    }

    void contentAndVisibility_data()
    {
        QTest::addColumn<QJsonArray>("adverts");
        QTest::addColumn<QString>("region"); // "-": none
        QTest::addColumn<QString>("shown");  // title shown, empty: no strip
        // Blanks and case in a country entry do not matter: " us " matches "US".
        QTest::newRow("region with blanks") << QJsonArray{advert("us", {" us "})} << "US"
                                            << "us";
        QTest::newRow("other region only") << QJsonArray{advert("de", {"DE"})} << "US"
                                           << "";
        // Without a known region an advert for "US" cannot match, so the second entry is taken.
        QTest::newRow("no region, all")
            << QJsonArray{advert("us", {"US"}), advert("all", {"all"})} << "-"
            << "all";
        QTest::newRow("no region, no all") << QJsonArray{advert("us", {"US"})} << "-"
                                           << "";
        // Both entries match, so the order in the list decides.
        QTest::newRow("first of two")
            << QJsonArray{advert("one", {"US"}), advert("two", {"us"})} << "US"
            << "one";
        // An exact region is looked for in the whole list before "all" counts, so the second entry
        // wins here.
        QTest::newRow("region beats an earlier all")
            << QJsonArray{advert("all", {"ALL"}), advert("us", {"US"})} << "US"
            << "us";
    }

    void contentAndVisibility()
    {
        QFETCH(QJsonArray, adverts);
        QFETCH(QString, region);
        QFETCH(QString, shown);
        // "-" becomes an absent region, which is not the same as a region with an empty code.
        const std::optional<QString> code =
            region == "-" ? std::nullopt : std::optional<QString>(region);
        const AdvertConfiguration c = config(adverts);
        const auto content = c.content(code);
        // No content compares as an empty title, which is how the table writes "no strip".
        QCOMPARE(content ? content->advertTitle : QString(), shown);
        QCOMPARE(AdvertBannerModel::shouldShow(c, code, false), !shown.isEmpty());
        QVERIFY(!AdvertBannerModel::shouldShow(c, code, true)); // closed
        // The same adverts with the switch off: a matching advert must not bring up the strip by
        // itself.
        QVERIFY(!AdvertBannerModel::shouldShow(config(adverts, false), code, false));
    }

    // One long walk through the strip inside the whole root view. Each section starts from the
    // configuration, screen and appearance the section before it left behind, so sections cannot
    // be moved freely.
    void theStripInTheRootView()
    {
        QVERIFY(startStandin(QColor("#3a6ea5")));

        QJsonObject ad = advert("Notes that write themselves", {"US"});
        ad["advertImageURL"] = server->httpBase().toString() + "/media/sample.gif"; // animated
        QJsonObject node{{"showAdvert", false},
                         {"showTextButton", true},
                         {"advertButtonText", "Try it"},
                         {"adverts", QJsonArray{ad}}};
        // The configuration is in place before the scene loads, so the strip starts out hidden and
        // its later appearance can be observed.
        putAdvert(node);

        state = std::make_unique<TestSupport::AppStateFixture>();
        state->main->preferences()->setHasAcknowledgedOnboarding(true);
        host = std::make_unique<TestSupport::QmlTestHost>();
        QVERIFY2(host->loadText("import QtQuick\nimport Lanternfox\nRootView {}", QSize(1200, 720)),
                 qPrintable(host->lastError()));

        // Hidden: no room taken.
        QVERIFY(strip());
        QTRY_COMPARE(host->find("advertStrip")->height(), 0.0);
        node["showAdvert"] = true;
        putAdvert(node);
        QTRY_COMPARE(host->find("advertStrip")->height(), 68.0);
        QTRY_COMPARE(stripPart("advertImage")->opacity(), 1.0); // loaded and faded in
        QCOMPARE(stripPart("advertActionText")->property("text").toString(),
                 QStringLiteral("Try it"));
        QVERIFY(!stripPart("advertChevron")->isVisible());
        for (bool dark : {false, true}) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
            TestSupport::saveScreenshot(host->window(), dark ? "advert_dark" : "advert_light");
        }
        // The software renderer has no mask: the capsule's ends are painted round in the
        // colour around them, over the image.
        QQuickItem *capsule = stripPart("advertCapsule");
        const QImage shot = host->window()->grabWindow();
        // The loop above ends in the dark appearance, so the picture just grabbed and this colour
        // both belong to it.
        const QColor around = ColorResource::instance()->ivoryDark();
        const auto pixel = [&](qreal x, qreal y) {
            return shot.pixelColor(capsule->mapToScene(QPointF(x, y)).toPoint());
        };
        const qreal w = capsule->width(), h = capsule->height();
        // (The close button sits on the top right end.)
        for (const QPointF corner : {QPointF(2, 2), QPointF(2, h - 3), QPointF(w - 3, h - 3)})
            QCOMPARE(pixel(corner.x(), corner.y()), around);
        // A round end of radius h / 2 reaches the straight top edge at x = h / 2, so a point 2
        // below the top is already inside the capsule there.
        QVERIFY(pixel(h / 2, 2) != around); // the image within the curve

        // Hover darkens the call to action.
        QQuickItem *action = stripPart("advertAction");
        QCOMPARE(action->property("backdropOpacity").toReal(), 0.4);
        host->hover(stripPart("advertCapsule"));
        QTRY_COMPARE(action->property("backdropOpacity").toReal(), 0.55);

        // A tap opens the link.
        host->click(stripPart("advertTitle"));
        QCOMPARE(opened, QList<QUrl>{QUrl("https://example.org/")});

        // Closed on chats, kept on new chat; settings and back builds a fresh strip.
        // The close button overhangs the capsule: a click anywhere on it opens nothing, the
        // part over the capsule's picture included.
        for (const QPointF at :
             {QPointF(10, 10), QPointF(5, 15), QPointF(3, 10), QPointF(10, 17)}) {
            state->main->setCurrentScreen(AppScreen::Chats);
            // A closed strip has height 0, so 68 shows that this round starts with an open one.
            QTRY_COMPARE(host->find("advertStrip")->height(), 68.0);
            opened.clear();
            // Looked up in each round, because the button of the round before went away with its
            // strip.
            QQuickItem *close = stripPart("advertCloseButton");
            host->clickAt(close, at);
            QTRY_COMPARE(host->find("advertStrip")->height(), 0.0);
            QVERIFY2(opened.isEmpty(), qPrintable(QString("at %1,%2").arg(at.x()).arg(at.y())));
            // Leaving for settings drops the closed strip; going back to chats at the start of the
            // next round builds an open one.
            state->main->setCurrentScreen(AppScreen::Settings);
        }
        state->main->setCurrentScreen(AppScreen::Chats);
        QTRY_COMPARE(host->find("advertStrip")->height(), 68.0);
        host->click(stripPart("advertCloseButton"));
        QTRY_COMPARE(host->find("advertStrip")->height(), 0.0);
        state->main->setCurrentScreen(AppScreen::NewChat);
        QTRY_COMPARE(host->find("advertStrip")->height(), 0.0);
        state->main->setCurrentScreen(AppScreen::Settings);
        QVERIFY(!strip());
        state->main->setCurrentScreen(AppScreen::Chats);
        QTRY_COMPARE(host->find("advertStrip")->height(), 68.0);

        // Chevron without the text button; "file:" and empty links open nothing.
        ad["advertActionURL"] = "file:///etc/passwd";
        node["showTextButton"] = false;
        node["adverts"] = QJsonArray{ad};
        putAdvert(node);
        QTRY_VERIFY(stripPart("advertChevron")->isVisible());
        opened.clear();
        host->click(stripPart("advertTitle"));
        ad["advertActionURL"] = "";
        node["adverts"] = QJsonArray{ad};
        putAdvert(node);
        host->click(stripPart("advertTitle"));
        // Covers both taps, the one with the "file:" link and the one with the empty link, as the
        // list was last emptied before the first.
        QVERIFY(opened.isEmpty());

        // Over the placeholder (a picture that loads or fails) the headings read at 3:1 or
        // more, in both appearances; over a picture they are white.
        QTRY_COMPARE(stripPart("advertTitle")->property("color").value<QColor>(),
                     ColorResource::instance()->miscWhite());
        QJsonObject unloadable = advert("Unloadable", {"US"});
        unloadable["advertImageURL"] = server->httpBase().toString() + "/media/missing.png";
        node["showHeadings"] = true;
        node["adverts"] = QJsonArray{unloadable};
        putAdvert(node);
        QObject *imageSource = strip()->findChild<QObject *>("advertImageSource");
        QVERIFY(imageSource);
        // Waiting for the error makes sure that no picture will come to cover the placeholder
        // during the contrast checks.
        QTRY_COMPARE(imageSource->property("status").toInt(), int(RemoteImageSource::Error));
        for (bool dark : {false, true}) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
            // Read after the appearance is set, because the placeholder has a different colour to
            // be measured against in each one.
            const QColor placeholder = ColorResource::instance()->ivoryMedium();
            for (const char *name : {"advertTitle", "advertSubtitle"}) {
                QQuickItem *text = stripPart(name);
                QCOMPARE(text->property("text").toString().isEmpty(), false);
                // Shown over the placeholder as the eye sees it: the text's alpha blended in.
                QColor shown;
                QTRY_VERIFY([&] {
                    const QColor c = text->property("color").value<QColor>();
                    const qreal a = c.alphaF();
                    // Ordinary alpha blending, channel by channel: white at alpha 0.5 over a
                    // channel of 0.4 gives 1 * 0.5 + 0.4 * 0.5 = 0.7.
                    shown = QColor::fromRgbF(c.redF() * a + placeholder.redF() * (1 - a),
                                             c.greenF() * a + placeholder.greenF() * (1 - a),
                                             c.blueF() * a + placeholder.blueF() * (1 - a));
                    return TestSupport::contrast(shown, placeholder) >= 3.0;
                }());
            }
            TestSupport::saveScreenshot(host->window(), dark ? "advert_placeholder_dark"
                                                             : "advert_placeholder_light");
        }
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);

        // In and out as the strip's own animation: 0.2 s, ease-out; the room under the screens
        // opens and closes, the strip rises from the window's bottom edge with it and fades.
        // Frames on a manual clock.
        QJsonObject again = advert("Back again", {"US"});
        again["advertImageURL"] = server->httpBase().toString() + "/media/advert.png";
        node["adverts"] = QJsonArray{again};
        putAdvert(node);
        QTRY_COMPARE(host->find("advertStrip")->height(), 68.0);
        QQuickItem *content = stripPart("advertStripContent");
        QVERIFY(content);
        // The resting position is taken while the strip is fully open; the later offsets are
        // measured from it.
        const qreal restY = content->mapToScene(QPointF()).y();
        // `reveal` runs from 0, gone, to 1, fully open. Lengths are compared in quarter pixels and
        // opacity in hundredths, which absorbs rounding. At 0.25 the height is 17, compared as 68,
        // and the content sits 51 lower, compared as 204.
        const auto expectReveal = [&](qreal reveal) {
            QCOMPARE(qRound(host->find("advertStrip")->height() * 4), qRound(68 * reveal * 4));
            QCOMPARE(qRound(content->opacity() * 100), qRound(reveal * 100));
            QCOMPARE(qRound((content->mapToScene(QPointF()).y() - restY) * 4),
                     qRound(68 * (1 - reveal) * 4));
            QCOMPARE(content->isVisible(), reveal > 0);
        };
        // A new animation starts through queued calls, which take no time on the clock.
        const auto showAdvert = [&](bool show) {
            node["showAdvert"] = show;
            putAdvert(node);
            QTRY_COMPARE(strip()->property("shown").toBool(), show);
            // Handling one posted event can post another, so a single pass might leave the
            // animation not yet started.
            for (int round = 0; round < 4; ++round)
                QCoreApplication::sendPostedEvents();
        };
        {
            // The block limits the manual clock to these steps; its destructor gives the
            // animations back to Qt's timing before stopStandin() runs.
            SteppedAnimations clock;
            QTRY_VERIFY(clock.isRunning());
            clock.step(0); // the animations catch up with the moment the clock stopped
            showAdvert(false);
            expectReveal(1); // nothing moves between frames
            // Half of the 200 ms on a quadratic ease-out gives 1 - (1 - 0.5) * (1 - 0.5) = 0.75 of
            // the way, which leaves 0.25 on the way out and 0.75 on the way in.
            clock.step(100);
            expectReveal(0.25); // half the time, three quarters of the way out
            clock.step(100);
            expectReveal(0);
            // expectReveal() would round a leftover of 0.1 pixel down to 0, so the height is
            // checked once more without rounding.
            QCOMPARE(host->find("advertStrip")->height(), 0.0);
            showAdvert(true);
            expectReveal(0);
            clock.step(100);
            expectReveal(0.75);
            clock.step(100);
            expectReveal(1);
        }

        stopStandin();
    }

    // While the picture is on its way an indicator turns over the placeholder; it goes once
    // the picture is there, and when it cannot be loaded.
    void anIndicatorTurnsWhileThePictureLoads_data()
    {
        QTest::addColumn<QString>("picture"); // served by the stand-in, or not
        QTest::newRow("loads") << "advert.png";
        // startStandin() does not put a picture under this name, so the request ends in an error
        // once it is released.
        QTest::newRow("missing") << "held-missing.png";
    }
    void anIndicatorTurnsWhileThePictureLoads()
    {
        QFETCH(QString, picture);
        QVERIFY(startStandin(QColor("#3a6ea5")));
        // A failed check returns from the test early; the guard runs the cleanup on that path too.
        const auto stop = qScopeGuard([this] { stopStandin(); });
        StandinMediaHost *media = server->module<StandinMediaHost>();
        // Holding starts before the address is published, so even the first request for the
        // picture is kept waiting.
        media->setHolding(true);
        QJsonObject ad = advert("Held", {"US"});
        // An address of its own: no cache of an earlier test has it.
        ad["advertImageURL"] = server->httpBase().toString() + StandinMediaHost::path(picture) +
                               "?held=" + QString::fromLatin1(QTest::currentDataTag());
        putAdvert(QJsonObject{{"showAdvert", true}, {"adverts", QJsonArray{ad}}});
        QVERIFY(showBannerAlone());
        const auto part = [&](const char *name) { return TestSupport::findIn(host->root(), name); };
        QQuickItem *spinner = part("advertImageSpinner");
        QVERIFY(spinner);
        // The request has arrived and is being held, so the loading state lasts while the
        // following checks look at it.
        QTRY_COMPARE(media->requestCount(), 1);
        QVERIFY(spinner->isVisible());
        QVERIFY(spinner->property("running").toBool());
        QCOMPARE(part("advertImage")->opacity(), 0.0);
        // Centred on the capsule, under its headings.
        QQuickItem *capsule = part("advertCapsule");
        QCOMPARE(spinner->mapToItem(capsule, spinner->boundingRect().center()),
                 capsule->boundingRect().center());
        // Among siblings of equal z, Qt Quick paints later children over earlier ones, so a lower
        // index means lying underneath.
        const QList<QQuickItem *> layers = capsule->childItems();
        QVERIFY(layers.indexOf(spinner) < layers.indexOf(part("advertHeadings")));
        QVERIFY(TestSupport::waitForStillPicture(host->window(), {spinner}));
        TestSupport::saveScreenshot(
            host->window(), "advert_loading_" + QString::fromLatin1(QTest::currentDataTag()));

        media->release();
        // Each row first reaches its own end, picture faded in or status Error; the indicator has
        // to go in both.
        if (picture == "advert.png")
            QTRY_COMPARE(part("advertImage")->opacity(), 1.0);
        else
            QTRY_COMPARE(
                host->root()->findChild<QObject *>("advertImageSource")->property("status").toInt(),
                int(RemoteImageSource::Error));
        QTRY_VERIFY(!spinner->isVisible());
    }

    // Over the picture the headings cast a soft shadow (black at 35 %, radius 4, 1 down) that
    // reaches past the letters above and beside them, not a hard copy a pixel under them; the
    // capsule's transparent corners take neither a tap nor the hover.
    void headingShadowAndCapsuleShape()
    {
        // A middle grey leaves room on both sides: the white letters are clearly brighter and the
        // shadow clearly darker.
        const QColor ground(200, 200, 200);
        QVERIFY(startStandin(ground));
        QJsonObject ad = advert("Shadowed", {"US"});
        ad["advertImageURL"] = server->httpBase().toString() + "/media/advert.png";
        putAdvert(
            QJsonObject{{"showAdvert", true}, {"showHeadings", true}, {"adverts", QJsonArray{ad}}});
        QVERIFY(showBannerAlone());
        const auto part = [&](const char *name) { return TestSupport::findIn(host->root(), name); };
        QTRY_COMPARE(part("advertImage")->opacity(), 1.0);
        const TestSupport::LightAndDark pictures =
            TestSupport::saveLightAndDark(host->window(), "advert_heading_shadow", [](bool dark) {
                ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                                  : AppearanceMode::Light);
            });
        ColorResource::instance()->resetForTesting();

        // The letters' box: where the white is drawn.
        QQuickItem *title = part("advertTitle");
        const QImage &shot = pictures.light;
        // Positions are in scene units, while the grabbed image is in device pixels. At a ratio of
        // 2 the point (10, 5) is read at (20, 10).
        const qreal dpr = shot.devicePixelRatio();
        const QRect box = title->mapRectToScene(title->boundingRect()).toAlignedRect();
        // Starting values that any hit replaces. If no white is found, `right` stays at -1 and
        // `left` at INT_MAX, and the check after the loops fails.
        int top = INT_MAX, left = INT_MAX, right = -1;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                if (qGray(shot.pixel((QPointF(x, y) * dpr).toPoint())) > 240) {
                    top = std::min(top, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QVERIFY(right > left);
        // The strongest darkening within the area, in grey levels: a pixel of 190 on the ground of
        // 200 counts 10. It is 0 where nothing is darker than the ground.
        const auto deepest = [&](const QRect &area) {
            int depth = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    depth = std::max(depth, qGray(ground.rgb()) -
                                                qGray(shot.pixel((QPointF(x, y) * dpr).toPoint())));
            return depth;
        };
        // Looks two and three pixels away from the letters and skips the row next to them. With a
        // radius of 4 and an offset of 1 down the blur still reaches 3 up, whereas an unblurred
        // copy one pixel lower would leave these rows untouched.
        const int above = deepest(QRect(QPoint(left, top - 3), QPoint(right, top - 2)));
        const int beside = deepest(QRect(QPoint(left - 3, top), QPoint(left - 2, top + 8)));
        QVERIFY2(above >= 3 && beside >= 3,
                 qPrintable(QStringLiteral("above %1, beside %2").arg(above).arg(beside)));

        QQuickItem *capsule = part("advertCapsule");
        const qreal h = capsule->height();
        // The point lies in the capsule's rectangle but outside its round end. With a height of
        // 40, for example, the end is centred on (20, 20) with radius 20, and (2, 38) is about 25
        // away.
        host->moveTo(capsule, QPointF(2, h - 2));
        host->clickAt(capsule, QPointF(2, h - 2));
        QVERIFY(opened.isEmpty());
        QVERIFY(!capsule->property("hovered").toBool());
        // The counterpart at the centre of the round end: the same move and click do work here, so
        // the silence at the corner comes from the shape.
        host->moveTo(capsule, QPointF(h / 2, h / 2));
        QTRY_VERIFY(capsule->property("hovered").toBool());
        host->clickAt(capsule, QPointF(h / 2, h / 2));
        QCOMPARE(opened, QList<QUrl>{QUrl("https://example.org/")});
        stopStandin();
    }
};

LANTERNFOX_TEST_MAIN(TestAdvertBanner)
#include "tst_AdvertBanner.moc"
