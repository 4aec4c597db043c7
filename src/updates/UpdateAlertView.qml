import QtQuick
import Lanternfox

// Placeholder until the update dialog is built. The root view shows it while the update
// manager is not idle or an update is required; it goes when both no longer hold, so it has
// no close of its own.
Item {
    id: dialog
    objectName: "updateAlertView"

    required property AppUpdateManager manager
    required property bool isRequired

    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.6)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 360
        height: 120
        radius: 16
        color: ColorResource.ivoryMedium
        Text {
            objectName: "updateModeText"
            anchors.centerIn: parent
            text: "UpdateAlertView" + (dialog.isRequired ? " (required)" : "")
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: ColorResource.cloudLight
        }
    }
}
