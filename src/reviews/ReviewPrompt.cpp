/*
 * Shows the review card within yearly and monthly limits, using the dates of past showings kept in
 * the settings suite. requestReview() records the date as it shows the card, so a showing counts
 * whichever button closes it. C++ and QML share one instance, which create() hands to the engine.
 */
#include "ReviewPrompt.h"

#include "EngagementLinks.h"
#include "core/Publish.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QVariantList>

ReviewPrompt &ReviewPrompt::shared()
{
    static ReviewPrompt *instance = [] {
        auto *prompt = new ReviewPrompt(nullptr);
        // The first call may come from another thread, while the card belongs to the application's
        // thread.
        if (auto *app = QCoreApplication::instance())
            prompt->moveToThread(app->thread());
        return prompt;
    }();
    return *instance;
}

ReviewPrompt *ReviewPrompt::create(QQmlEngine *, QJSEngine *)
{
    ReviewPrompt *prompt = &shared();
    // Without this the QML engine could delete the instance that shared() still returns.
    QJSEngine::setObjectOwnership(prompt, QJSEngine::CppOwnership);
    return prompt;
}

ReviewPrompt::ReviewPrompt(const Clock *clock, QObject *parent)
    : QObject(parent), m_clock(clock ? clock : &Clock::system())
{}

bool ReviewPrompt::requestReview()
{
    if (m_shown)
        return false;
    const QDateTime now = m_clock->now().toUTC();
    UserDefaults &settings = UserDefaults::settingsSuite();
    QVariantList kept;
    int inLastYear = 0;
    QDateTime latest;
    bool movedBack = false;
    const QVariantList dates = settings.value(shownDatesKey).toList();
    for (const QVariant &value : dates) {
        QDateTime date = value.toDateTime();
        if (!date.isValid())
            continue;
        // A date in the future (a clock set back) counts as now, and is kept as now, so the
        // card waits its usual 30 days instead of until that date.
        if (date > now) {
            date = now;
            movedBack = true;
        }
        // A showing exactly 365 days old no longer counts and drops out of the kept list.
        if (date.addDays(365) > now) {
            ++inLastYear;
            kept.append(date);
        }
        if (!latest.isValid() || date > latest)
            latest = date;
    }
    // After a showing on day 0, day 29 is refused and day 30 is allowed.
    if (inLastYear >= maxShowingsPerYear ||
        (latest.isValid() && latest.addDays(minDaysBetween) > now)) {
        if (movedBack)
            settings.setValue(shownDatesKey, kept);
        return false;
    }
    // At most two dates are kept at this point, so the stored list never grows beyond three.
    kept.append(now);
    settings.setValue(shownDatesKey, kept);
    setShown(true);
    return true;
}

void ReviewPrompt::rateUs()
{
    EngagementLinks::open(EngagementLinks::reviewUrl());
    setShown(false);
}

void ReviewPrompt::notNow()
{
    setShown(false);
}

void ReviewPrompt::setShown(bool shown)
{
    publish(m_shown, shown, this, &ReviewPrompt::isShownChanged);
}
