import QtQuick
import Lanternfox

// One entry of a project card's or a project page's actions popover: a 15-point icon and the
// looked-up title, the error colour when destructive, a hover fill; the whole row clicks.
Item {
    id: row

    property string title
    property string icon
    property bool destructive: false
    readonly property bool isHovered: area.containsMouse
    readonly property color tint: row.destructive ? ColorResource.miscError : ColorResource.slateLight
    readonly property color hoverColor: row.destructive
                                        ? ColorResource.withOpacity(ColorResource.miscError, 0.18)
                                        : ColorResource.withOpacity(ColorResource.slateLight, 0.1)

    signal action

    height: 36
    implicitHeight: 36

    Rectangle {
        anchors.fill: parent
        radius: 8
        // Clear keeps the hover colour's hue so the fade does not pass through grey.
        color: ColorResource.withOpacity(row.hoverColor, row.isHovered ? 1 : 0)
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.InOutQuad }
        }
    }
    AppIcon {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 15
        height: 15
        name: row.icon
        color: row.tint
    }
    Text {
        x: 10 + 15 + 10
        width: parent.width - x - 10
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr(row.title)
        elide: Text.ElideRight
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
        color: row.tint
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.action()
    }
}
