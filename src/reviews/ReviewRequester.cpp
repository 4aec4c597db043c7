/*
 * Queues requests for the review prompt and counts them. Successful queries are counted in the
 * settings suite, so the rhythm of every second one carries on across launches.
 */
#include "ReviewRequester.h"

#include "ReviewPrompt.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <atomic>

namespace ReviewRequester {

namespace {
std::atomic<int> requests{0};
const QString successfulQueryCountKey = QStringLiteral("successfulQueryReviewCount");

std::function<void()> &promptOverride()
{
    static std::function<void()> prompt;
    return prompt;
}
} // namespace

void request()
{
    // Counted when asked for, not when the prompt is reached.
    ++requests;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        // Looked up when the timer fires, so a replacement set after request() still receives it.
        if (promptOverride())
            promptOverride()();
        else
            ReviewPrompt::shared().requestReview();
    });
}

void requestOnEvenQuery()
{
    UserDefaults &settings = UserDefaults::settingsSuite();
    // A missing count reads as 0: the first query stores 1 and the second asks.
    const qint64 count = settings.integer(successfulQueryCountKey, 0) + 1;
    settings.setValue(successfulQueryCountKey, count);
    if (count % 2 == 0)
        request();
}

void setPromptForTesting(std::function<void()> prompt)
{
    promptOverride() = std::move(prompt);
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
