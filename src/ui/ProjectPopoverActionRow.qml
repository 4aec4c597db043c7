import QtQuick
import Lanternfox

// One entry of an actions popover: icon and title over the popover's whole width, a hover
// highlight, the error colour for destructive actions. A click anywhere in the row emits
// action(); closing the popover is the owner's business.
//     ProjectPopoverActionRow { title: "Rename"; icon: "pen"; onAction: ... }
Item {
    id: row

    // English text; the row looks it up.
    property string title
    // Image name.
    property string icon
    property bool destructive: false
    readonly property bool isHovered: pointer.containsMouse
    readonly property color tint: row.destructive ? ColorResource.miscError : ColorResource.slateLight
    readonly property color hoverColor: row.destructive
                                        ? ColorResource.withOpacity(ColorResource.miscError, 0.2)
                                        : ColorResource.ivoryDark

    signal action

    implicitWidth: 8 + 18 + 8 + label.implicitWidth + 8
    implicitHeight: 38
    height: 38

    Rectangle {
        objectName: "rowBackground"
        anchors.fill: parent
        radius: 8
        // Clear keeps the hover colour's hue so the fade does not pass through grey.
        color: ColorResource.withOpacity(row.hoverColor, row.isHovered ? 1 : 0)

        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.InOutQuad }
        }
    }

    AppIcon {
        objectName: "rowIcon"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        name: row.icon
        color: row.tint
    }

    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "rowTitle"
        x: 8 + 18 + 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(label.implicitWidth, row.width - label.x - 8))
        text: qsTr(row.title)
        elide: Text.ElideRight
        maximumLineCount: 1
        font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
        color: row.tint
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.action()
    }
}
