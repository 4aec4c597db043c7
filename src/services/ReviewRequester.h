#pragma once

// Asks the desktop to show its review prompt. There is no such prompt yet: requests are only
// counted, so callers and tests can see them.
namespace ReviewRequester
{

void request();

int requestCount();
void resetForTesting();

} // namespace ReviewRequester
