/*
 * Keeps an atomic count of review requests; request() raises it and does nothing else.
 */
#include "ReviewRequester.h"

#include <atomic>

namespace ReviewRequester
{

namespace
{
std::atomic<int> requests{0};
} // namespace

void request()
{
    ++requests;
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
