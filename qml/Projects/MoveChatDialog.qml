import QtQuick
import Lanternfox

// Placeholder until the move-to-project dialog is built. The root view shows it while the
// project view model's showMoveChatDialog is on; the dialog closes itself by clearing that
// flag (here: a click on the backdrop).
Item {
    objectName: "moveChatDialog"

    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.6)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: MainViewModel.projectViewModel.showMoveChatDialog = false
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
            text: "MoveChatDialog"
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: ColorResource.cloudLight
        }
    }
}
