import QtQuick
import Lanternfox

// A header button: icon and title on a plain rounded fill, no hover look of its own; while
// disabled it only stops taking clicks, with no look of its own for it.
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
    }
    TapHandler {
        // Taken alone: a press on the control reaches nothing under it.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.clicked()
    }
}
