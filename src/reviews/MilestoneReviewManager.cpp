/*
 * Decides after each recorded action whether a usage milestone is due and posts a notification for
 * it. The total is the sum of three counters in the settings suite, and the last announced
 * milestone is stored beside them. Users who were already past the first milestone at the first
 * check go through a baseline, which delays their first card.
 */
#include "MilestoneReviewManager.h"

#include "platform/UserDefaults.h"
#include "shell/Preferences.h"

#include <QCoreApplication>
#include <QTimer>
#include <array>
#include <atomic>

namespace MilestoneReviewManager {

namespace {

std::atomic<int> actions{0};
constexpr std::array<qint64, 4> milestones{100, 1000, 10000, 100000};

void announce(qint64 milestone)
{
    // Queued, so observers run after recordAction() has returned and its settings are written.
    QTimer::singleShot(0, QCoreApplication::instance(), [milestone] {
        NotificationCenter::defaultCenter().post(milestoneReachedNotification,
                                                 {{Notifications::milestoneKey, int(milestone)}});
    });
}

} // namespace

qint64 totalActions()
{
    const UserDefaults &settings = UserDefaults::settingsSuite();
    return settings.integer(Preferences::searchQueriesCountKey) +
           settings.integer(Preferences::imageGenerationQueriesCountKey) +
           settings.integer(Preferences::artifactsQueriesCountKey);
}

void recordAction()
{
    ++actions;
    UserDefaults &settings = UserDefaults::settingsSuite();
    if (settings.boolean(dismissedKey))
        return;
    // The stored counters are not raised here, so the caller must have counted the action already.
    const qint64 total = totalActions();

    if (!settings.boolean(initializedKey)) {
        settings.setValue(initializedKey, true);
        // Actions counted before this check existed: wait for a little more before a card.
        if (total >= milestones.front()) {
            settings.setValue(legacyBaselineKey, total);
            return;
        }
    }

    qint64 reached = 0;
    if (settings.contains(legacyBaselineKey)) {
        const qint64 baseline = settings.integer(legacyBaselineKey);
        // With a baseline of 250, totals up to 254 return here and 255 goes on.
        if (total - baseline < 5)
            return;
        settings.remove(legacyBaselineKey);
        reached = milestones.front();
        // Ends on the highest milestone passed: a total of 1500 gives 1000, and 100 is never
        // announced.
        for (qint64 m : milestones) {
            if (m <= total)
                reached = m;
        }
    } else {
        const qint64 last = settings.integer(lastShownKey);
        for (qint64 m : milestones) {
            if (total >= m && last < m) {
                reached = m;
                break;
            }
        }
        if (reached == 0)
            return;
    }
    settings.setValue(lastShownKey, reached);
    announce(reached);
}

int recordedActionCount()
{
    return actions.load();
}

void resetForTesting()
{
    actions = 0;
}

} // namespace MilestoneReviewManager
