import QtQuick
import Lanternfox

// One stored chat in the sidebar's recents: a 16-point pin slot (the pin mark when pinned,
// blank otherwise, so all titles start at the same place), the title as stored on one line
// cut at its end, and a hover highlight. The sidebar attaches the tap.
Item {
    id: row

    // The stored chat, {id, title, ...}; only its title is shown.
    required property var chat
    required property bool isPinned
    readonly property bool isHovered: hover.hovered

    implicitWidth: 200
    implicitHeight: 30
    height: 30

    HoverHandler {
        id: hover
    }

    Rectangle {
        objectName: "rowBackground"
        anchors.fill: parent
        radius: 6
        color: ColorResource.withOpacity(ColorResource.slateLight, row.isHovered ? 0.08 : 0)
        Behavior on color {
            ColorAnimation { duration: 100; easing.type: Easing.InOutQuad }
        }
    }

    AppIcon {
        objectName: "pinMark"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        visible: row.isPinned
        name: "pin"
        color: ColorResource.cloudMedium
    }

    Text {
        objectName: "chatTitle"
        x: 8 + 16 + 6
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, row.width - 8 - x)
        text: row.chat ? row.chat.title : ""
        font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
        color: ColorResource.cloudMedium
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        textFormat: Text.PlainText
    }
}
