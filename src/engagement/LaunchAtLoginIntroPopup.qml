import QtQuick
import Lanternfox

// Placeholder until the launch-at-login notice is built; a click on the backdrop emits
// dismiss, on which the root view hides it.
Item {
    id: popup
    objectName: "launchAtLoginIntroPopup"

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
            anchors.centerIn: parent
            text: "LaunchAtLoginIntroPopup"
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: ColorResource.cloudLight
        }
    }
}
