import QtQuick
import Lanternfox

// One row of the gallery's actions menu.
Rectangle {
    id: row
    property string title
    property string icon
    property bool destructive: false
    signal clicked

    readonly property color foreground: destructive ? ColorResource.miscError : ColorResource.slateLight
    implicitWidth: 174
    implicitHeight: 34
    color: hover.hovered ? ColorResource.ivoryDark : "transparent"

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: row.icon
            color: row.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: row.foreground
        }
    }
    HoverHandler {
        id: hover
    }
    TapHandler {
        onTapped: row.clicked()
    }
}
