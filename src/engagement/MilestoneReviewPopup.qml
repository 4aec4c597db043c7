import QtQuick
import Lanternfox

// Placeholder until the milestone card is built. Shows the milestone it was raised with;
// a click on the backdrop emits dismiss, on which the root view clears the milestone.
Item {
    id: popup
    objectName: "milestoneReviewPopup"

    required property int milestoneCount

    signal dismiss

    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.6)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: popup.dismiss()
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 360
        height: 120
        radius: 16
        color: ColorResource.ivoryMedium
        Text {
            objectName: "milestoneText"
            anchors.centerIn: parent
            text: "MilestoneReviewPopup " + popup.milestoneCount
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: ColorResource.cloudLight
        }
    }
}
