#pragma once

// Asks the desktop to show its review prompt. There is no such prompt yet: requests are only
// counted, so callers and tests can see them.
namespace ReviewRequester {

void request();
// Counts one successful action in "successfulQueryReviewCount" (settings suite) and asks for
// the prompt on every second one.
void requestOnEvenQuery();

int requestCount();
void resetForTesting();

} // namespace ReviewRequester
