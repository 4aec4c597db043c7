/*
 * Tallies prompt requests in memory for the run, while the count of successful queries that
 * triggers them is kept in the settings suite.
 */
#include "ReviewRequester.h"

#include "platform/UserDefaults.h"

#include <QString>
#include <atomic>

namespace ReviewRequester {

namespace {
std::atomic<int> requests{0};
const QString successfulQueryCountKey = QStringLiteral("successfulQueryReviewCount");
} // namespace

void request()
{
    ++requests;
}

void requestOnEvenQuery()
{
    UserDefaults &settings = UserDefaults::settingsSuite();
    const qint64 before = settings.integer(successfulQueryCountKey, 0);
    settings.setValue(successfulQueryCountKey, before + 1);
    // before leaves this query out: a stored 1 becomes 2 and asks, a stored 2 becomes 3 and does
    // not.
    if (before % 2 == 1)
        request();
}

int requestCount()
{
    return requests.load();
}

void resetForTesting()
{
    requests = 0;
}

} // namespace ReviewRequester
