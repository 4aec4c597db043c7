import QtQuick
import Lanternfox

// A header button: icon and title on a bordered card; dimmed and inert while disabled.
Rectangle {
    id: button
    property string title
    property string icon
    property alias hovered: hover.hovered
    signal clicked

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 36
    radius: 8
    color: hover.hovered && button.enabled ? ColorResource.ivoryDark : ColorResource.ivoryMedium
    border.width: 1
    border.color: ColorResource.miscBorder
    opacity: enabled ? 1 : 0.58

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            name: button.icon
            color: ColorResource.slateLight
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: ColorResource.slateLight
        }
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: button.clicked()
    }
}
