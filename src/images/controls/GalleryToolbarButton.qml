import QtQuick
import Lanternfox

// A gallery toolbar button in the secondary or the destructive style.
Rectangle {
    id: button
    property string title
    property string icon
    property bool destructive: false
    signal clicked

    readonly property color foreground: destructive ? ColorResource.miscWhite : ColorResource.slateLight
    implicitWidth: row.implicitWidth + 24
    implicitHeight: 36
    radius: 8
    color: destructive ? ColorResource.miscError : ColorResource.ivoryMedium
    border.width: destructive ? 0 : 1
    border.color: ColorResource.miscBorder
    opacity: enabled ? (hover.hovered ? 0.9 : 1) : 0.58

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: button.icon
            color: button.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 13)
            color: button.foreground
        }
    }
    HoverHandler {
        id: hover
    }
    TapHandler {
        onTapped: button.clicked()
    }
}
