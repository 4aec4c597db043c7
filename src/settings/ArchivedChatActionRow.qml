import QtQuick
import Lanternfox

// One entry of an archived chat's menu: icon and title, a hover fill, the error colour for a
// destructive action. Smaller and lighter than the other screens' popover rows
// (ProjectPopoverActionRow). The title is English and looked up here.
Item {
    id: actionRow

    property string title
    property string icon
    property bool destructive: false
    readonly property bool isHovered: actionPointer.containsMouse
    readonly property color tint: actionRow.destructive ? ColorResource.miscError : ColorResource.slateLight
    readonly property color hoverColor: actionRow.destructive
                                        ? ColorResource.withOpacity(ColorResource.miscError, 0.18)
                                        : ColorResource.withOpacity(ColorResource.slateLight, 0.1)

    signal action

    implicitWidth: 10 + 15 + 10 + actionLabel.implicitWidth + 10
    implicitHeight: 36

    Rectangle {
        objectName: "rowBackground"
        anchors.fill: parent
        radius: 8
        // Clear keeps the hover colour's hue so the fade does not pass through grey.
        color: actionRow.isHovered ? actionRow.hoverColor : ColorResource.withOpacity(actionRow.hoverColor, 0)
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
    }

    AppIcon {
        objectName: "rowIcon"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 15
        height: 15
        name: actionRow.icon
        color: actionRow.tint
    }

    Text {
        id: actionLabel
        objectName: "rowTitle"
        x: 10 + 15 + 10
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(actionLabel.implicitWidth, actionRow.width - actionLabel.x - 10))
        text: qsTr(actionRow.title)
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
        color: actionRow.tint
    }

    MouseArea {
        id: actionPointer
        anchors.fill: parent
        hoverEnabled: true
        onClicked: actionRow.action()
    }
}
