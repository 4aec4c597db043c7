#pragma once

#include <functional>

// Asks for the review prompt: on the second launch and after every second successful
// action. The request is queued and reaches the prompt on a later turn of the event loop;
// whether a prompt really shows is the prompt's own decision (ReviewPrompt).
namespace ReviewRequester {

void request();
// Counts one successful action in "successfulQueryReviewCount" (settings suite) and asks for
// the prompt on every second one.
void requestOnEvenQuery();

// Tests: where queued requests go (the standard prompt when none).
void setPromptForTesting(std::function<void()> prompt);
int requestCount();
void resetForTesting();

} // namespace ReviewRequester
