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

        ArchivedChatActionRow {
            objectName: "unarchiveAction"
            width: 180
            title: "Unarchive"
            icon: "archive"
            onAction: {
                actions.close();
                actions.unarchiveChosen();
            }
        }

        ActionsPopoverDivider { width: 180 }

        ArchivedChatActionRow {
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
}
