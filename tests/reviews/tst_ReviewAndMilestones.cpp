/*
 * Checks when the app announces a usage milestone and when it asks for a review. Milestones are
 * driven through the settings: setTotal() writes the counters, recordAction() evaluates them, and
 * the notification lands in posted once the event loop has run. Review requests are counted
 * through a replaced prompt, and the limits of the real prompt are tested with a clock set by
 * hand. The state lives in the shared settings suite, so init() empties it before each test.
 */
#include "ManualClock.h"
#include "TestEnvironment.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "reviews/MilestoneReviewManager.h"
#include "reviews/ReviewPrompt.h"
#include "reviews/ReviewRequester.h"

using Steps = QList<QPair<qint64, int>>; // total before the call, milestone announced (0: none)
Q_DECLARE_METATYPE(Steps)

namespace {

void clearSuite()
{
    UserDefaults &settings = UserDefaults::settingsSuite();
    // The keys are taken as a list first because the loop removes entries from the same suite.
    const QStringList keys = settings.keys();
    for (const QString &key : keys)
        settings.remove(key);
}

void setTotal(qint64 total)
{
    // Spread over the three counters: the check sums them.
    UserDefaults &settings = UserDefaults::settingsSuite();
    // The last share takes the rounding remainder: 255 is written as 127 + 63 + 65, so the sum is
    // exact for totals that do not divide by four.
    settings.setValue("searchQueriesCount", total / 2);
    settings.setValue("imageGenerationQueriesCount", total / 4);
    settings.setValue("artifactsQueriesCount", total - total / 2 - total / 4);
}

} // namespace

class TestReviewAndMilestones : public QObject {
    Q_OBJECT

    QList<QVariantMap> posted;

private slots:
    void initTestCase()
    {
        NotificationCenter::defaultCenter().addObserver(
            MilestoneReviewManager::milestoneReachedNotification, this,
            [this](const Notification &n) { posted.append(n.userInfo); });
    }

    void init()
    {
        TestSupport::failOnAnyWarning();
        clearSuite();
        posted.clear();
    }

    void milestones_data()
    {
        QTest::addColumn<QVariantMap>("initial");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<bool>("baselineLeft");

        QTest::newRow("fresh from 0")
            << QVariantMap{}
            << Steps{{0, 0}, {99, 0}, {100, 100}, {500, 0}, {500, 0}, {1000, 1000}, {1000, 0}}
            << false;
        // A first call that already finds 250 only records it as the baseline. The milestone
        // passed earlier, 100, is announced five actions later: 254 is 4 past 250 and silent, 255
        // is 5 past it.
        QTest::newRow("baseline 250")
            << QVariantMap{}
            << Steps{{250, 0}, {251, 0}, {254, 0}, {255, 100}, {999, 0}, {1000, 1000}} << false;
        QTest::newRow("baseline 250 kept") << QVariantMap{} << Steps{{250, 0}, {254, 0}} << true;
        QTest::newRow("baseline 2000 at 2005")
            << QVariantMap{} << Steps{{2000, 0}, {2005, 1000}} << false;
        QTest::newRow("total fell below the baseline")
            << QVariantMap{} << Steps{{250, 0}, {40, 0}, {254, 0}, {255, 100}} << false;
        // Two milestones are outstanding at 20000, and each call announces one, the lower first:
        // 1000, then 10000, then none.
        QTest::newRow("last 100 at 20000")
            << QVariantMap{{"milestoneReviewInitialized", true}, {"milestoneReviewLastShown", 100}}
            << Steps{{20000, 1000}, {20000, 10000}, {20000, 0}, {100000, 100000}, {500000, 0}}
            << false;
    }

    void milestones()
    {
        QFETCH(QVariantMap, initial);
        QFETCH(Steps, steps);
        QFETCH(bool, baselineLeft);
        for (auto it = initial.cbegin(); it != initial.cend(); ++it)
            UserDefaults::settingsSuite().setValue(it.key(), it.value());
        for (const auto &[total, expected] : steps) {
            setTotal(total);
            MilestoneReviewManager::recordAction();
            QVERIFY(posted.isEmpty()); // never inside the caller's call
            QCoreApplication::processEvents();
            if (expected == 0) {
                QVERIFY2(posted.isEmpty(), qPrintable(QString::number(total)));
            } else {
                QCOMPARE(posted.size(), 1);
                QCOMPARE(posted.first(), (QVariantMap{{"milestone", expected}}));
                // QVariant compares numbers by value across numeric types, so the comparison above
                // would also accept a qint64; the type is pinned here.
                QCOMPARE(posted.first().value("milestone").typeId(), QMetaType::Int);
            }
            posted.clear();
        }
        QCOMPARE(UserDefaults::settingsSuite().contains("milestoneReviewLegacyBaseline"),
                 baselineLeft);
    }

    void dismissedStopsMilestonesButNotReviews()
    {
        UserDefaults &settings = UserDefaults::settingsSuite();
        settings.setValue("milestoneReviewDismissed", true);
        int prompts = 0;
        ReviewRequester::setPromptForTesting([&] { ++prompts; });
        setTotal(5000);
        for (int i = 0; i < 2; ++i) {
            ReviewRequester::requestOnEvenQuery();
            MilestoneReviewManager::recordAction();
        }
        QCoreApplication::processEvents();
        QVERIFY(posted.isEmpty());
        QVERIFY(!settings.contains("milestoneReviewInitialized"));
        QVERIFY(!settings.contains("milestoneReviewLastShown"));
        QVERIFY(!settings.contains("milestoneReviewLegacyBaseline"));
        QCOMPARE(prompts, 1);
        // The success counter rises on both calls although only the second one asks, and
        // dismissing the milestones does not stop it.
        QCOMPARE(settings.integer("successfulQueryReviewCount"), 2);
        ReviewRequester::setPromptForTesting({});
    }

    void reviewRequestsOnEverySecondSuccess()
    {
        int prompts = 0;
        ReviewRequester::setPromptForTesting([&] { ++prompts; });
        QList<int> seen;
        for (int i = 0; i < 4; ++i) {
            ReviewRequester::requestOnEvenQuery();
            QCOMPARE(prompts, seen.isEmpty() ? 0 : seen.last()); // queued, not immediate
            QCoreApplication::processEvents();
            seen << prompts;
        }
        QCOMPARE(seen, (QList<int>{0, 1, 1, 2}));
        ReviewRequester::setPromptForTesting({});
    }

    void thePromptKeepsItsOwnLimits()
    {
        ManualClock clock;
        ReviewPrompt prompt(&clock);
        const auto ask = [&](int day) {
            clock.setNow(QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).addDays(day));
            const bool shown = prompt.requestReview();
            // Takes the card down again; otherwise the next request would be refused because a
            // card is still up, not because of the dates.
            prompt.notNow();
            return shown;
        };
        QVERIFY(ask(0));
        QVERIFY(!ask(10)); // 30 days apart
        QVERIFY(ask(31));
        QVERIFY(ask(62));
        QVERIFY(!ask(200)); // three in a year
        QVERIFY(ask(366));  // the first has left the year
        // While the card is up a second request does nothing.
        QVERIFY(ask(400));
        // This is day 460: only the showings of days 366 and 400 lie within the past year and the
        // last is 60 days old, so the next request is granted.
        clock.setNow(clock.now().addDays(60));
        QVERIFY(prompt.requestReview());
        QVERIFY(!prompt.requestReview());
        QVERIFY(prompt.isShown());
    }

    void aShowingDatedInTheFutureCountsAsNow()
    {
        ManualClock clock;
        const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        clock.setNow(start);
        // Shown while the clock ran a year ahead.
        UserDefaults::settingsSuite().setValue(ReviewPrompt::shownDatesKey,
                                               QVariantList{start.addDays(400)});
        ReviewPrompt prompt(&clock);
        // The stored date lies 400 days ahead. Taken as it stands it would block requests for over
        // a year; it counts as shown at the present moment instead, so the 30 days run from start.
        QVERIFY(!prompt.requestReview());
        clock.setNow(start.addDays(29));
        QVERIFY(!prompt.requestReview());
        clock.setNow(start.addDays(30));
        QVERIFY(prompt.requestReview());
        // The stored entry itself has been replaced by start, so the correction outlasts this
        // prompt object.
        QCOMPARE(UserDefaults::settingsSuite().value(ReviewPrompt::shownDatesKey).toList(),
                 (QVariantList{start, start.addDays(30)}));
    }
};

LANTERNFOX_TEST_MAIN(TestReviewAndMilestones)
#include "tst_ReviewAndMilestones.moc"
