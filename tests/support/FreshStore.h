#pragma once

#include "reviews/MilestoneReviewManager.h"
#include "reviews/ReviewRequester.h"
#include "store/ObjectContext.h"
#include "store/PersistenceController.h"

#include <QDir>
#include <QScopeGuard>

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

// Until the returned guard goes: every save of the shared store fails; then saves work again
// and what was left pending is dropped.
[[nodiscard]] inline auto failStoreSaves()
{
    ObjectContext &context = PersistenceController::shared().viewContext();
    context.setFaultInjectorForTesting([](ObjectContext::FaultPoint point, StoreEntity) {
        return point == ObjectContext::FaultPoint::Save;
    });
    return qScopeGuard([&context] {
        context.setFaultInjectorForTesting({});
        context.discardChanges();
    });
}

} // namespace TestSupport
