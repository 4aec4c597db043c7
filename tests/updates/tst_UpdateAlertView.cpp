/*
 * Tests the update dialog by driving a real AppUpdateManager by hand: each test loads the view,
 * calls the manager's show methods as an updater would, then reads or clicks what the dialog
 * displays. Button clicks go back through the manager and end in callbacks that fill the replies
 * and counters held by the fixture, while analytics events are collected beside them. Manager and
 * view are built anew for each test, and the view has to be loaded before anything is looked up in
 * it.
 */
#include "CastShadow.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "ScriptedUpdater.h"
#include "TestEnvironment.h"

#include "ui/ColorResource.h"
#include "ui/OverlayPresence.h"
#include "updates/AppUpdateManager.h"
#include "updates/UpdateLogger.h"

#include <QFile>

namespace {} // namespace

class TestUpdateAlertView : public QObject {
    Q_OBJECT

    TestSupport::ScriptedUpdater *updater = nullptr;
    // The factory, analytics and reply lambdas write to these members through this, so they
    // outlive every manager that init() creates.
    QStringList events;
    QList<UpdateChoice> replies;
    int acknowledgements = 0;
    int cancellations = 0;
    std::unique_ptr<AppUpdateManager> manager;
    std::unique_ptr<TestSupport::QmlTestHost> host;

    // Creates the host around the view and returns what loadView gives back, which the tests check
    // for null. The manager is passed as a raw pointer, so init() must have run first and the
    // manager must outlive the host.
    QQuickItem *load(bool required)
    {
        return TestSupport::loadView(
            host, "updates/UpdateAlertView.qml", QSize(900, 640),
            {{"manager", QVariant::fromValue(manager.get())}, {"isRequired", required}});
    }

    // Returns null both for an item that does not exist and for one that is hidden, so a negated
    // check accepts either case, while a click needs the item to be really visible.
    QQuickItem *shown(const char *name) const
    {
        // Positions follow a state change at the next polish.
        host->window()->grabWindow();
        QQuickItem *item = host->find(name);
        return item && item->isVisible() ? item : nullptr;
    }

    // Unlike shown(), this ignores visibility and does not render first. A missing item gives an
    // empty string, so comparing with a non-empty text also proves that the item exists.
    QString text(const char *name) const
    {
        QQuickItem *item = host->find(name);
        return item ? item->property("text").toString() : QString();
    }

private slots:
    // Clears what the previous test recorded before building a manager with its own updater
    // factory and event sink. The updater pointer is reset to null because it would otherwise
    // point into the manager destroyed by the last cleanup().
    void init()
    {
        TestSupport::failOnAnyWarning();
        updater = nullptr;
        events.clear();
        replies.clear();
        acknowledgements = 0;
        cancellations = 0;
        AppUpdateManager::Services services;
        services.makeUpdater = [this](UpdateUserDriver &) {
            auto made = std::make_unique<TestSupport::ScriptedUpdater>();
            updater = made.get();
            return made;
        };
        services.analytics = [this](const QString &e, const QVariantMap &) { events << e; };
        manager = std::make_unique<AppUpdateManager>(std::move(services));
    }

    // The view goes first because it holds a raw pointer to the manager.
    void cleanup()
    {
        host.reset();
        manager.reset();
    }

    // The dialog counts as an overlay and holds the keyboard: typing reaches nothing behind it,
    // and Return is no answer.
    void theDialogHoldsTheKeyboard()
    {
        QVERIFY(load(false));
        manager->showUpdateFound({"2.0", "200", false}, UpdateStage::NotDownloaded,
                                 [this](UpdateChoice c) { replies << c; });
        QVERIFY(host->waitForSettledScene());
        const QQuickItem *focused = host->window()->activeFocusItem();
        // Focus may rest on the dialog's root or on something inside it; both keep keys away from
        // content behind.
        QVERIFY(focused && (focused == host->root() || host->root()->isAncestorOf(focused)));
        QVERIFY(OverlayPresence::anyShownIn(host->window()));
        QVERIFY(host->typeText("x"));
        QVERIFY(host->pressKey(Qt::Key_Return));
        QVERIFY(replies.isEmpty());
        QCOMPARE(manager->state().kind, UpdateUIState::Kind::UpdateFound);
    }

    void buttonsRunTheManagerActions()
    {
        QVERIFY(load(false));
        // Each call starts a new round with a fresh reply callback, since an answer is accepted
        // once per offer.
        const auto found = [this] {
            manager->showUpdateFound({"2.0", "200", false}, UpdateStage::NotDownloaded,
                                     [this](UpdateChoice c) { replies << c; });
        };
        found();
        QCOMPARE(text("updateTitle"), QStringLiteral("Version 2.0 is available"));
        TestSupport::saveScreenshot(host->window(), "update_found");
        host->click(shown("updatePrimaryButton"));
        QCOMPARE(replies, QList<UpdateChoice>{UpdateChoice::Install});
        // Accepting the update leaves the dialog in the found state; only skipping, checked next,
        // returns it to idle.
        QCOMPARE(manager->state().kind, UpdateUIState::Kind::UpdateFound);

        found(); // the install answer used up the first reply
        host->click(shown("updateSkipButton"));
        QVERIFY(manager->state().isIdle());
        found();
        host->click(shown("updateNotNowButton"));
        QCOMPARE(replies, (QList<UpdateChoice>{UpdateChoice::Install, UpdateChoice::Skip,
                                               UpdateChoice::Dismiss}));

        // Cancelling a running check calls this callback and sends no choice, so it is counted
        // apart from the replies.
        manager->showUserInitiatedUpdateCheck([this] { ++cancellations; });
        QCOMPARE(text("updateSecondaryButton"), QStringLiteral("Cancel"));
        host->click(shown("updateSecondaryButton"));
        QCOMPARE(cancellations, 1);

        manager->showReadyToInstallAndRelaunch([this](UpdateChoice c) { replies << c; });
        host->click(shown("updatePrimaryButton"));
        QCOMPARE(replies.last(), UpdateChoice::Install);
        manager->showReadyToInstallAndRelaunch([this](UpdateChoice c) { replies << c; });
        QCOMPARE(text("updateSecondaryButton"), QStringLiteral("Later"));
        host->click(shown("updateSecondaryButton"));
        QCOMPARE(replies.last(), UpdateChoice::Dismiss);
        QVERIFY(manager->state().isIdle());

        // The message contains markup on purpose: it has to appear literally, tags included,
        // because error text is displayed as plain text.
        manager->showUpdaterError(UpdateError{"d", 1, "<i>Feed</i> missing", {}},
                                  [this] { ++acknowledgements; });
        QCOMPARE(text("updateMessage"), QStringLiteral("<i>Feed</i> missing"));
        QCOMPARE(host->find("updateMessage")->property("textFormat").toInt(), int(Qt::PlainText));
        TestSupport::saveScreenshot(host->window(), "update_error");
        host->click(shown("updatePrimaryButton"));
        QCOMPARE(acknowledgements, 1);
        // Six rounds leave two events each: three found updates, two ready installs and one error,
        // every one followed by its answer. The cancelled check adds nothing to the list.
        QCOMPARE(events, (QStringList{"Update Available", "Update Accepted", "Update Available",
                                      "Update Skipped", "Update Available", "Update Dismissed",
                                      "Update Ready To Install", "Update Install Confirmed",
                                      "Update Ready To Install", "Update Install Postponed",
                                      "Update Error", "Update Dismissed"}));
    }

    // The card casts the shared card shadow (black at 40 %, 40 blur, 10 down) over its own
    // rectangle, faded out before the edge of its picture, and its symbol is 24 points.
    void theCardCastsTheSharedShadowAndA24PointSymbol()
    {
        QVERIFY(load(false));
        manager->showUpdateFound({"2.0", "200", false}, UpdateStage::NotDownloaded,
                                 [this](UpdateChoice c) { replies << c; });
        QQuickItem *card = shown("updateCard");
        QQuickItem *shadow = shown("updateCardShadow");
        QVERIFY(card && shadow);
        // The picture is compared pixel by pixel, so it is taken only once the window has stopped
        // changing.
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        const QImage picture = host->window()->grabWindow();
        const QString fault = TestSupport::cardShadowFault(
            picture, card->mapRectToScene(card->boundingRect()), {5, 5});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The shadow's picture leaves its blur room to fade out: a point inside its edge, on
        // each side, is the bare ground again, not a cut through the shadow.
        const QRectF area = shadow->mapRectToScene(shadow->boundingRect());
        // Each edge is sampled at its midpoint. On the right and bottom the offset is 2 because
        // right() and bottom() lie one past the last pixel: an area from 100 with width 200 covers
        // 100 to 299 and is sampled at 101 and 298, one pixel inside on both sides.
        const QPointF middle = area.center();
        const qreal dpr = picture.devicePixelRatio();
        // The grabbed image is in device pixels while the points are in window coordinates, so at
        // a ratio of 2 the point (5, 5) is read at pixel (10, 10). This corner serves as the
        // reference for ground without shadow.
        const int bare = qGray(picture.pixel((QPointF(5, 5) * dpr).toPoint()));
        for (const QPointF edge :
             {QPointF(area.left() + 1, middle.y()), QPointF(area.right() - 2, middle.y()),
              QPointF(middle.x(), area.top() + 1), QPointF(middle.x(), area.bottom() - 2)}) {
            // A point outside the window has no pixel in the picture to read.
            QVERIFY(QRectF(QPointF(), host->window()->size()).contains(edge));
            // Positive depth means darker than the bare ground; one grey level is allowed for
            // rounding.
            const int depth = bare - qGray(picture.pixel((edge * dpr).toPoint()));
            QVERIFY2(depth <= 1, qPrintable(QStringLiteral("%1 levels at (%2, %3)")
                                                .arg(depth)
                                                .arg(edge.x())
                                                .arg(edge.y())));
        }
        QCOMPARE(host->find("updateIcon")->size(), QSizeF(24, 24));
        TestSupport::saveLightAndDark(host->window(), "update_found_card", [](bool dark) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
        });
        // The appearance mode belongs to a shared instance and would carry over into later tests.
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
    }

    void theBackdropTakesClicksAndDoesNothing()
    {
        QVERIFY(load(false));
        manager->showUpdateNotFound({}, [this] { ++acknowledgements; });
        QQuickItem *backdrop = host->find("updateBackdrop");
        QVERIFY(backdrop);
        // This point is near the window's corner, away from the card, so the click lands on the
        // backdrop. Neither the state nor the acknowledgement count may change.
        host->clickAt(QPoint(5, 5));
        QCOMPARE(manager->state().kind, UpdateUIState::Kind::NotFound);
        QCOMPARE(acknowledgements, 0);
    }

    // Walks one download from unknown to known size: the bar stays indeterminate until a length
    // above zero has been reported.
    void progressShowsDeterminateOrIndeterminate()
    {
        QVERIFY(load(false));
        manager->showDownloadInitiated({});
        QQuickItem *progress = shown("updateProgress");
        QVERIFY(progress);
        QVERIFY(progress->property("indeterminate").toBool());
        manager->showDownloadDidReceiveExpectedContentLength(0);
        QVERIFY(progress->property("indeterminate").toBool()); // length 0
        manager->showDownloadDidReceiveExpectedContentLength(400);
        manager->showDownloadDidReceiveData(100);
        QVERIFY(!progress->property("indeterminate").toBool());
        // 100 of 400 bytes fill a quarter of the bar. The comparison is retried because the fill's
        // width may take a moment to arrive.
        QTRY_COMPARE(host->find("updateProgressFill")->width(), progress->width() * 0.25);
        QVERIFY(!shown("updatePrimaryButton"));
        QVERIFY(!shown("updateSecondaryButton"));
        TestSupport::saveScreenshot(host->window(), "update_downloading");
    }

    // In required mode the dialog is visible even while the manager is idle, and its primary
    // button starts the check itself.
    void requiredIdleChecksForUpdates()
    {
        QFile::remove(UpdateLogger::filePath());
        QVERIFY(load(true));
        QCOMPARE(text("updateTitle"), QStringLiteral("Update Required"));
        QVERIFY(!shown("updateSkipButton"));
        TestSupport::saveScreenshot(host->window(), "update_required");
        host->click(shown("updatePrimaryButton"));
        // Non-null only if the click made the manager call the factory.
        QVERIFY(updater);
        QCOMPARE(updater->userChecks, 1);
        QCOMPARE(events, QStringList{"Update Check Started"});
        QFile log(UpdateLogger::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().endsWith("] checkForUpdates() (user-initiated)\n"));

        // Required mode offers no way to put the update off.
        manager->showUpdateFound({"2.0", "200", false}, UpdateStage::NotDownloaded, {});
        // No reply callback is passed above because the remaining checks look only at which
        // buttons are offered and click none.
        QVERIFY(!shown("updateSkipButton"));
        QVERIFY(shown("updatePrimaryButton"));
        manager->showReadyToInstallAndRelaunch({});
        QVERIFY(!shown("updateSecondaryButton"));
    }
};

LANTERNFOX_TEST_MAIN(TestUpdateAlertView)
#include "tst_UpdateAlertView.moc"
