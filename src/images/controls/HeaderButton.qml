import QtQuick
import Lanternfox

// A header button: icon and title on a plain rounded fill, no hover look of its own; dimmed
// and inert while disabled.
Rectangle {
    id: button
    property string title
    property string icon
    property alias hovered: hover.hovered
    signal clicked

    implicitWidth: row.implicitWidth + 20
    implicitHeight: 36
    radius: 8
    color: ColorResource.ivoryMedium
    opacity: enabled ? 1 : 0.58

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            name: button.icon
            color: ColorResource.slateLight
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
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
