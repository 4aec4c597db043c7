import QtQuick
import Lanternfox

// One row of the gallery's actions menu: 42 high, a rounded fill while hovered, and its
// title as its tooltip.
Item {
    id: row
    property string title
    property string icon
    property bool destructive: false
    signal clicked

    readonly property color foreground: destructive ? ColorResource.miscError : ColorResource.slateLight
    implicitWidth: 174
    implicitHeight: 42

    HoverHandler {
        id: hover
    }
    Rectangle {
        id: shape
        objectName: "menuRowFill"
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 8
        color: hover.hovered ? ColorResource.withOpacity(ColorResource.ivoryDark, 0.72) : "transparent"
        Behavior on color {
            ColorAnimation {
                duration: 120
                easing.type: Easing.OutQuad
            }
        }

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 15
                AppIcon {
                    anchors.centerIn: parent
                    width: 15
                    height: 15
                    name: row.icon
                    color: row.foreground
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: row.title
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 15)
                color: row.foreground
            }
        }
        InstantTooltip {
            text: row.title
            look: InstantTooltipLook.Floating
        }
        TapHandler {
            // Taken alone: a press on the control reaches nothing under it.
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: row.clicked()
        }
    }
}
