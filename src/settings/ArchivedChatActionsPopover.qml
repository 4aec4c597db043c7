pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// An archived chat's menu of actions, hung on the row's menu button. Made when the row's menu
// is first opened: a page of thousands of chats would otherwise make one per row it shows.
AppPopover {
    id: actions
    objectName: "archivedChatActionsPopover"

    // Emitted once the menu is closed: the row may go with the unarchive.
    signal unarchiveChosen
    // Emitted before the menu closes.
    signal deleteChosen

    arrowEdge: PopoverPlacement.Top
    width: 180 + actions.leftPadding + actions.rightPadding
    holdsKeyboard: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    contentItem: Column {
        objectName: "archivedChatActions"
        width: 180

        ActionRow {
            objectName: "unarchiveAction"
            width: 180
            title: "Unarchive"
            icon: "archive"
            onAction: {
                actions.close();
                actions.unarchiveChosen();
            }
        }

        Item {
            width: 180
            height: 13
            Rectangle {
                anchors.centerIn: parent
                width: parent.width
                height: 1
                color: ColorResource.withOpacity(ColorResource.miscBorder, 0.35)
            }
        }

        ActionRow {
            objectName: "deleteAction"
            width: 180
            title: "Delete"
            icon: "trash-can"
            destructive: true
            onAction: {
                actions.deleteChosen();
                actions.close();
            }
        }
    }

    // One entry: icon and title, a hover fill, the error colour for a destructive action.
    // The title is English and looked up here.
    component ActionRow: Item {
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
        height: 36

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
}
