#pragma once

#include "reviews/MilestoneReviewManager.h"
#include "reviews/ReviewRequester.h"
#include "store/PersistenceController.h"

#include <QDir>

namespace TestSupport {

// Before a test whose chats are saved: no store open and none on disk, so that the next use
// opens an empty one, and the review prompts' counts and milestones as at a first start.
inline void resetStoreAndReviews()
{
    PersistenceController::resetSharedForTesting();
    QDir(PersistenceController::applicationSupportFolder()).removeRecursively();
    ReviewRequester::resetForTesting();
    MilestoneReviewManager::resetForTesting();
}

} // namespace TestSupport
