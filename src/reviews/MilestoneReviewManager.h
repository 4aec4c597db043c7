#pragma once

#include "platform/NotificationCenter.h"

#include <QString>

// The milestone check over the three stored action counters: the first time the total
// reaches 100, 1000, 10000 or 100000 it posts "MilestoneReviewReached" with
// {"milestone": m} on a later turn of the event loop. Everything it remembers lives in the
// settings suite and is read afresh on every call. Main thread only.
namespace MilestoneReviewManager {

inline const QString &milestoneReachedNotification = Notifications::milestoneReviewReached;

inline const QString initializedKey = QStringLiteral("milestoneReviewInitialized");
inline const QString legacyBaselineKey = QStringLiteral("milestoneReviewLegacyBaseline");
inline const QString lastShownKey = QStringLiteral("milestoneReviewLastShown");
inline const QString dismissedKey = QStringLiteral("milestoneReviewDismissed");

void recordAction();
qint64 totalActions();

// Tests: calls of recordAction() so far.
int recordedActionCount();
void resetForTesting();

} // namespace MilestoneReviewManager
