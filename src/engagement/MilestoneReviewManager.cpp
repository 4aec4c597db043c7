/*
 * Keeps a process-wide atomic tally of recorded actions, which starts at zero in each run.
 */
#include "MilestoneReviewManager.h"

#include <atomic>

namespace MilestoneReviewManager {

namespace {
std::atomic<int> actions{0};
} // namespace

void recordAction()
{
    ++actions;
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
