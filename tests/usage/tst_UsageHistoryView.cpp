#include "AppStateFixture.h"
#include "ManualClock.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "ScriptedSaveDialog.h"
#include "TestEnvironment.h"

#include "platform/SaveDialogService.h"
#include "ui/ColorResource.h"
#include "usage/UsageChartMath.h"
#include "usage/UsageHistoryViewModel.h"
#include "usagecount/DudavaUsageManager.h"

#include <QApplication>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

constexpr qint64 minute = 60'000;
constexpr qint64 hour = 60 * minute;
constexpr qint64 day = 24 * hour;

} // namespace

// The "Usage History" page over the real usage store, its clock pinned.
class TestUsageHistoryView : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    QTemporaryDir m_dir;
    std::shared_ptr<TestSupport::ScriptedSaveDialog> m_dialog;
    std::unique_ptr<TestSupport::AppStateFixture> m_app;
    std::unique_ptr<TestSupport::QmlTestHost> m_host;

    UsageHistoryViewModel *model() const
    {
        return qvariant_cast<UsageHistoryViewModel *>(m_host->root()->property("model"));
    }
    QQuickItem *item(const QString &name) const
    {
        return TestSupport::findIn(m_host->root(), name);
    }
    QStringList texts(const QString &name) const
    {
        QStringList list;
        for (QQuickItem *found : TestSupport::findAll(m_host->window()->contentItem(), name))
            if (found->isVisible())
                list.append(found->property("text").toString());
        return list;
    }
    // The popovers' pause runs on the page's clock.
    void rest(std::chrono::milliseconds pause =
                  std::chrono::milliseconds(UsageChartMath::hoverDelayMSecs))
    {
        m_clock.advance(pause);
    }

    void load()
    {
        m_host = std::make_unique<TestSupport::QmlTestHost>();
        QVERIFY2(
            m_host->loadModuleFile(QStringLiteral("usage/UsageHistoryView.qml"), QSize(900, 760)),
            qPrintable(m_host->lastError()));
        m_host->window()->requestActivate();
        QTRY_VERIFY(m_host->window()->isActive());
    }

    // A year of queries up to now, more on some days.
    void seedYear()
    {
        const qint64 now = m_clock.nowMSecs();
        for (int d = 63; d >= 0; --d) {
            const int count = (d * 7) % 5 + (d % 9 == 0 ? 6 : 0);
            for (int i = 0; i < count; ++i) {
                m_clock.setNowMSecs(now - d * day - i * 37 * minute);
                DudavaUsageManager::shared().recordQuery();
            }
        }
        m_clock.setNowMSecs(now);
        DudavaUsageManager::shared().recomputeUsage(true);
    }

    void shoot(const QString &name)
    {
        ColorResource *palette = ColorResource::instance();
        const AppearanceMode::Value mode = palette->appearanceMode();
        // The settings screen behind the page supplies its background.
        palette->setAppearanceMode(AppearanceMode::Light);
        m_host->window()->setColor(palette->ivoryLight());
        TestSupport::saveScreenshot(m_host->window(), name + QStringLiteral("-light"));
        palette->setAppearanceMode(AppearanceMode::Dark);
        m_host->window()->setColor(palette->ivoryLight());
        TestSupport::saveScreenshot(m_host->window(), name + QStringLiteral("-dark"));
        palette->setAppearanceMode(mode);
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        m_clock.setNowMSecs(
            QDateTime(QDate(2025, 3, 5), QTime(14, 20), QTimeZone::utc()).toMSecsSinceEpoch());
        DudavaUsageManager::shared().setClock(&m_clock);
        DudavaUsageManager::resetForTesting();
        m_dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        SaveDialogService::setShared(m_dialog);
        m_app = std::make_unique<TestSupport::AppStateFixture>();
    }

    void cleanup()
    {
        m_host.reset();
        m_app.reset();
        SaveDialogService::setShared(nullptr);
        DudavaUsageManager::resetForTesting();
        DudavaUsageManager::shared().setClock(nullptr);
    }

    void withoutQueriesTheEmptyStateShowsAndExportIsGrey()
    {
        load();
        QVERIFY(item(QStringLiteral("emptyUsageChart"))->isVisible());
        QVERIFY(!item(QStringLiteral("plotCard"))->isVisible());
        QCOMPARE(texts(QStringLiteral("valueLabel")), (QStringList{"10", "8", "5", "3", "0"}));
        QQuickItem *exportButton = item(QStringLiteral("exportButton"));
        QCOMPARE(exportButton->opacity(), 0.45);
        // The box with an arrow up, at 13.
        QQuickItem *exportIcon =
            TestSupport::findIn(exportButton, QStringLiteral("plainButtonIcon"));
        QCOMPARE(exportIcon->property("name").toString(), QStringLiteral("square.and.arrow.up"));
        QCOMPARE(exportIcon->size(), QSizeF(13, 13));
        m_host->click(exportButton);
        QCOMPARE(m_dialog->asked(), 0);
        shoot(QStringLiteral("UsageHistoryEmpty"));

        // The first query turns it into the chart, on the page as it is.
        DudavaUsageManager::shared().recordQuery();
        QVERIFY(item(QStringLiteral("plotCard"))->isVisible());
        QVERIFY(!item(QStringLiteral("emptyUsageChart"))->isVisible());
        QCOMPARE(exportButton->opacity(), 1.0);

        // "Start New Chat" starts one.
        DudavaUsageManager::resetForTesting();
        m_app->main->setCurrentScreen(AppScreen::Settings);
        m_host->click(item(QStringLiteral("startNewChatButton")));
        QCOMPARE(m_app->main->currentScreen(), AppScreen::NewChat);
    }

    void theRangePopoverListsTheRangesAndChecksOne()
    {
        seedYear();
        load();
        QCOMPARE(model()->bucketCount(), 6);
        QCOMPARE(texts(QStringLiteral("tickLabel")),
                 (QStringList{"9 AM", "10 AM", "11 AM", "12 PM", "2 PM"}));
        m_host->click(item(QStringLiteral("rangeButton")));
        auto *popover = m_host->root()->findChild<QObject *>(QStringLiteral("rangePopover"));
        QTRY_VERIFY(popover->property("opened").toBool());
        QCOMPARE(texts(QStringLiteral("rangeRowTitle")),
                 (QStringList{"5 Hours", "24 Hours", "7 Days", "30 Days"}));
        const QList<QQuickItem *> checks =
            TestSupport::findAll(m_host->window()->contentItem(), QStringLiteral("rangeRowCheck"));
        QCOMPARE(checks.size(), 4);
        QVERIFY(checks[0]->isVisible() && !checks[1]->isVisible() && !checks[3]->isVisible());
        const QList<QQuickItem *> rows =
            TestSupport::findAll(m_host->window()->contentItem(), QStringLiteral("rangeRow"));
        m_host->hover(rows[2]);
        shoot(QStringLiteral("UsageHistoryRangePopover"));

        m_host->click(rows[3]); // "30 Days"
        QTRY_VERIFY(!popover->property("visible").toBool());
        QCOMPARE(texts(QStringLiteral("rangeButtonTitle")), QStringList{"30 Days"});
        QCOMPARE(model()->bucketCount(), 31);
        QCOMPARE(texts(QStringLiteral("tickLabel")).first(), QStringLiteral("Feb 3"));

        // A click outside closes it and keeps the range.
        m_host->click(item(QStringLiteral("rangeButton")));
        QTRY_VERIFY(popover->property("opened").toBool());
        m_host->clickAt(QPoint(20, 700));
        QTRY_VERIFY(!popover->property("visible").toBool());
        QCOMPARE(model()->selectedRange(), UsageRange::Days30);
    }

    void restingOverThePlotOpensItsPopover()
    {
        seedYear();
        load();
        shoot(QStringLiteral("UsageHistory"));
        QQuickItem *plot = item(QStringLiteral("plotHover"));
        const double w = plot->width();
        // Steady movement: every move postpones the popover.
        for (int i = 1; i <= 6; ++i) {
            m_host->moveTo(plot, QPointF(w * i / 8, 100));
            rest(std::chrono::milliseconds(UsageChartMath::hoverDelayMSecs - 1));
        }
        QVERIFY(!model()->chartPopoverShown());
        QVERIFY(model()->isChartHoverPending());
        // Resting on the last bucket (14:00, now's hour).
        m_host->moveTo(plot, QPointF(w - 2, 100));
        rest();
        QVERIFY(model()->chartPopoverShown());
        QQuickItem *popover = item(QStringLiteral("chartPopover"));
        QVERIFY(popover->isVisible());
        // From the seed, not from the model: today's queries fall at 14:20, 13:43, 13:06, ...,
        // so the 14:00 bucket holds one.
        const qint64 lastCount = 1;
        QCOMPARE(model()->buckets().last().queryCount, lastCount);
        QCOMPARE(texts(QStringLiteral("hoverSessionText")).first(),
                 QStringLiteral("Queries  (hour): %1").arg(lastCount));
        QCOMPARE(texts(QStringLiteral("hoverTimestamp")).first(), QStringLiteral("Mar 5, 2:00 PM"));
        QTRY_VERIFY(popover->width() >= 170);
        shoot(QStringLiteral("UsageHistoryChartPopover"));

        // Leaving closes it at once.
        m_host->moveTo(QPoint(5, 5));
        QVERIFY(!model()->chartPopoverShown());
        QVERIFY(!popover->isVisible());
    }

    // Entering the plot reports nothing: the wait starts with the first move inside it. A move
    // straight up or down is a move as well and postpones the popover.
    void onlyMovesInsideThePlotCount()
    {
        seedYear();
        load();
        QQuickItem *plot = item(QStringLiteral("plotHover"));
        const double x = plot->width() - 2;
        m_host->moveTo(QPoint(5, 5));
        m_host->moveTo(plot, QPointF(x, 100));
        QVERIFY(!model()->isChartHoverPending());
        rest();
        QVERIFY(!model()->chartPopoverShown());

        const std::chrono::milliseconds almost(UsageChartMath::hoverDelayMSecs - 1);
        m_host->moveTo(plot, QPointF(x, 120));
        QVERIFY(model()->isChartHoverPending());
        rest(almost);
        m_host->moveTo(plot, QPointF(x, 140));
        rest(almost);
        QVERIFY(!model()->chartPopoverShown());
        rest(std::chrono::milliseconds(1));
        QVERIFY(model()->chartPopoverShown());
    }

    // The window repeats the pointer's position with every frame that changes the scene (here
    // a turning square, as a spinner or a caret would): a resting pointer still opens the
    // popover after its pause.
    void restingWhileTheSceneRedrawsOpensThePopover()
    {
        seedYear();
        m_host = std::make_unique<TestSupport::QmlTestHost>();
        QVERIFY2(m_host->loadText(QStringLiteral(R"(
import QtQuick
import Lanternfox
Item {
    readonly property UsageHistoryViewModel model: page.model
    UsageHistoryView { id: page; anchors.fill: parent }
    Rectangle {
        width: 6; height: 6; color: "grey"
        RotationAnimation on rotation { from: 0; to: 360; duration: 400; loops: Animation.Infinite }
    }
})"),
                                  QSize(900, 760)),
                 qPrintable(m_host->lastError()));
        m_host->window()->requestActivate();
        QTRY_VERIFY(m_host->window()->isActive());
        QQuickItem *plot = item(QStringLiteral("plotHover"));
        m_host->moveTo(QPoint(5, 5));                           // a move to where it is is dropped
        m_host->moveTo(plot, QPointF(plot->width() - 10, 100)); // entering reports nothing
        m_host->moveTo(plot, QPointF(plot->width() - 2, 100));
        // Frames go on while the clock moves in steps shorter than the pause.
        QSignalSpy frames(m_host->window(), &QQuickWindow::frameSwapped);
        for (int step = 0; step < 20 && !model()->chartPopoverShown(); ++step) {
            QVERIFY(frames.wait());
            rest(std::chrono::milliseconds(UsageChartMath::hoverDelayMSecs / 5));
        }
        QVERIFY(model()->chartPopoverShown());
        QVERIFY(item(QStringLiteral("chartPopover"))->isVisible());
    }

    // A click closes an open popover, on the chart itself as anywhere else, and it stays closed
    // while the pointer rests; a click outside the heatmap closes the heatmap's.
    void aClickClosesThePopovers()
    {
        seedYear();
        load();
        QQuickItem *plot = item(QStringLiteral("plotHover"));
        m_host->moveTo(QPoint(5, 5));                           // a move to where it is is dropped
        m_host->moveTo(plot, QPointF(plot->width() - 10, 100)); // entering reports nothing
        m_host->moveTo(plot, QPointF(plot->width() - 2, 100));
        rest();
        QVERIFY(model()->chartPopoverShown());
        m_host->clickAt(plot, QPointF(plot->width() - 2, 100));
        QVERIFY(!model()->chartPopoverShown());
        QVERIFY(!item(QStringLiteral("chartPopover"))->isVisible());
        QVERIFY(!model()->isChartHoverPending());

        QQuickItem *grid = item(QStringLiteral("heatmapHover"));
        const int today = 2 + QDate(2025, 1, 1).daysTo(QDate(2025, 3, 5));
        m_host->moveTo(grid, QPointF((today / 7) * 15 + 5, (today % 7) * 15 + 5));
        rest();
        QCOMPARE(model()->heatmapPopoverIndex(), today);
        m_host->clickAt(QPoint(450, 10));
        QCOMPARE(model()->heatmapPopoverIndex(), -1);
        QVERIFY(!item(QStringLiteral("heatmapPopover"))->isVisible());
    }

    // The heatmap's month labels are the locale's short month names as used in dates.
    void monthLabelsUseTheLocalesShortMonths()
    {
        const QLocale german(QLocale::German, QLocale::Germany);
        m_clock.setLocale(german);
        const auto restore = qScopeGuard(
            [this] { m_clock.setLocale(QLocale(QLocale::English, QLocale::UnitedStates)); });
        load();
        QStringList expected;
        QStringList standalone;
        for (int month = 1; month <= 12; ++month) {
            expected << german.monthName(month, QLocale::ShortFormat);
            standalone << german.standaloneMonthName(month, QLocale::ShortFormat);
        }
        QVERIFY(expected != standalone); // the two differ in this locale
        QStringList shown;
        QList<QQuickItem *> labels = TestSupport::findAll(m_host->root(), "monthLabel");
        std::sort(labels.begin(), labels.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
        for (QQuickItem *label : labels)
            shown << label->property("text").toString();
        QCOMPARE(shown, expected);
    }

    void leavingWithAHoverPendingOpensNothingLater()
    {
        seedYear();
        load();
        QQuickItem *plot = item(QStringLiteral("plotHover"));
        m_host->moveTo(plot, QPointF(plot->width() / 2, 100)); // entering reports nothing
        m_host->moveTo(plot,
                       QPointF(plot->width() / 2 + 10, 100)); // the first move starts the wait
        QVERIFY(model()->isChartHoverPending());
        m_host->root()->setVisible(false); // the settings screen shows another page
        // Nothing is left pending, so no popover can come later.
        QVERIFY(!model()->isChartHoverPending());
        QVERIFY(!model()->chartPopoverShown());
    }

    void heatmapDaysShowTheirCountsAndOutsideReactsToNothing()
    {
        seedYear();
        load();
        QQuickItem *grid = item(QStringLiteral("heatmapHover"));
        // 2025: 1 January is a Wednesday, so cell 0 (a Monday of 2024) is outside the year.
        m_host->moveTo(grid, QPointF(5, 5));
        rest();
        QCOMPARE(model()->heatmapPopoverIndex(), -1);

        // A future day: 1 December, column 48 (Monday).
        const int december = 2 + QDate(2025, 1, 1).daysTo(QDate(2025, 12, 1));
        auto *flick = item(QStringLiteral("heatmapFlick"));
        flick->setProperty("contentX", 400);
        m_host->moveTo(grid, QPointF((december / 7) * 15 + 5, (december % 7) * 15 + 5));
        rest();
        QCOMPARE(model()->heatmapPopoverIndex(), december);
        QCOMPARE(model()->heatmapPopoverText(), QStringLiteral("Daily Queries: 0"));
        QCOMPARE(model()->heatmapPopoverTimestamp(), QStringLiteral("Dec 1, 2025"));

        // Today, 5 March: its count.
        flick->setProperty("contentX", 0);
        const int today = 2 + QDate(2025, 1, 1).daysTo(QDate(2025, 3, 5));
        m_host->moveTo(grid, QPointF((today / 7) * 15 + 5, (today % 7) * 15 + 5));
        rest();
        QCOMPARE(model()->heatmapPopoverIndex(), today);
        QCOMPARE(model()->heatmapPopoverText(),
                 QStringLiteral("Daily Queries: %1").arg(model()->cellUsage().at(today)));
        QVERIFY(item(QStringLiteral("heatmapPopover"))->isVisible());
        shoot(QStringLiteral("UsageHistoryHeatmapPopover"));

        // Moving to the gap closes it.
        m_host->moveTo(grid, QPointF((today / 7) * 15 + 12, (today % 7) * 15 + 5));
        QCOMPARE(model()->heatmapPopoverIndex(), -1);
    }

    void anExportShowsTheDialogUntilItCloses()
    {
        seedYear();
        load();
        const QString path = m_dir.filePath(QStringLiteral("app-usage-report.csv"));
        m_dialog->answer = path;
        m_host->click(item(QStringLiteral("exportButton")));
        QQuickItem *dialog = item(QStringLiteral("exportDialog"));
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->property("fileURL").toUrl(), QUrl::fromLocalFile(path));
        QVERIFY(QFile::exists(path));
        QVERIFY(!m_app->main->showAppLoader());
        QMetaObject::invokeMethod(dialog, "dismissed");
        QVERIFY(!dialog->isVisible());
        QVERIFY(model()->exportedFileURL().isEmpty());
    }
};

LANTERNFOX_TEST_MAIN(TestUsageHistoryView)
#include "tst_UsageHistoryView.moc"
