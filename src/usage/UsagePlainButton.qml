import QtQuick
import Lanternfox

// A plain bordered button of the usage page: an optional icon and a label.
Rectangle {
    id: button

    property alias label: buttonLabel.text
    property string icon
    property bool enabledState: true
    signal clicked

    implicitWidth: buttonRow.implicitWidth + 24
    height: 32
    radius: 8
    color: ColorResource.ivoryMedium
    border.color: ColorResource.miscBorder
    border.width: 1

    Row {
        id: buttonRow

        anchors.centerIn: parent
        spacing: 6

        AppIcon {
            objectName: "plainButtonIcon"
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon !== ""
            width: 13
            height: 13
            name: button.icon
            color: ColorResource.slateLight
        }
        Text {
            id: buttonLabel

            anchors.verticalCenter: parent.verticalCenter
            color: ColorResource.slateLight
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.enabledState
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
