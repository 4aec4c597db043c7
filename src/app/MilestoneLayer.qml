import QtQuick
import Lanternfox

// The milestone layer's content, loaded by address when first shown.
MilestoneReviewPopup {
    milestoneCount: RootViewModel.milestoneShown
    onDismiss: RootViewModel.dismissMilestone()
}
