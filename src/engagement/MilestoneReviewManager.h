#pragma once

#include "platform/NotificationCenter.h"

#include <QString>

// The milestone check over the three stored action counters. It announces a reached milestone
// with the notification below; for now the check only counts its calls.
namespace MilestoneReviewManager {

inline const QString &milestoneReachedNotification = Notifications::milestoneReviewReached;

void recordAction();

int recordedActionCount();
void resetForTesting();

} // namespace MilestoneReviewManager
