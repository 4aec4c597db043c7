/*
 * Backs the milestone card's buttons: two open addresses built by EngagementLinks, the third
 * stores a flag in the settings suite. The count set from QML feeds both the displayed number and
 * the feedback mail.
 */
#include "MilestoneCardController.h"

#include "backend/RemoteConfigurationService.h"
#include "core/Publish.h"
#include "platform/UserDefaults.h"
#include "reviews/EngagementLinks.h"
#include "reviews/MilestoneReviewManager.h"

MilestoneCardController::MilestoneCardController(QObject *parent) : QObject(parent) {}

void MilestoneCardController::setMilestoneCount(int count)
{
    publish(m_count, count, this, &MilestoneCardController::milestoneCountChanged);
}

QString MilestoneCardController::formattedCount() const
{
    return EngagementLinks::formatCount(m_count);
}

void MilestoneCardController::rateUs()
{
    EngagementLinks::open(EngagementLinks::reviewUrl());
}

void MilestoneCardController::sendFeedback()
{
    // The support address is read at each call, so a configuration that changed since the card was
    // made is used.
    EngagementLinks::open(EngagementLinks::feedbackMailUrl(
        RemoteConfigurationService::shared().applicationConfig().supportContactEmail, m_count,
        EngagementLinks::currentMailParts()));
}

void MilestoneCardController::dontShowAgain()
{
    UserDefaults::settingsSuite().setValue(MilestoneReviewManager::dismissedKey, true);
}
