pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// A chat row's menu of actions. Made when first opened: a long list would otherwise make one
// per row.
AppPopover {
    id: popover
    // The row whose actions these are; the popover's parent is its menu button.
    required property ChatListRow row
    objectName: "rowActionsPopover"
    arrowEdge: PopoverPlacement.Top
    // Fixed, not the column's implicit width, which lags while the entries change and would
    // place the card off its button.
    width: 200 + popover.leftPadding + popover.rightPadding
    visible: popover.row.showActionsPopover
    holdsKeyboard: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    onClosed: popover.row.showActionsPopover = false

    contentItem: Column {
        objectName: "rowActions"
        width: 200

        ProjectPopoverActionRow {
            width: 200
            objectName: "renameEntry"
            title: "Rename"
            icon: "pen"
            onAction: {
                popover.row.renameRequested();
                popover.row.showActionsPopover = false;
            }
        }
        ProjectPopoverActionRow {
            width: 200
            objectName: "pinEntry"
            title: popover.row.isPinned ? "Unpin chat" : "Pin chat"
            icon: "pin"
            onAction: {
                popover.row.pinRequested();
                popover.row.showActionsPopover = false;
            }
        }
        ProjectPopoverActionRow {
            width: 200
            objectName: "archiveEntry"
            title: "Archive"
            icon: "archive"
            onAction: {
                popover.row.archiveRequested();
                popover.row.showActionsPopover = false;
            }
        }
        Repeater {
            model: popover.row.exportFormats
            ProjectPopoverActionRow {
                required property string modelData
                width: 200
                objectName: "exportEntry " + modelData
                title: "Export as " + modelData
                icon: "upload"
                // The export waits for the next turn of the event loop, so the
                // popover is gone before the save dialog opens.
                onAction: {
                    popover.row.showActionsPopover = false;
                    popover.row.exportRequested(modelData);
                }
            }
        }
        ActionsPopoverDivider { width: 200 }
        ProjectPopoverActionRow {
            width: 200
            objectName: "moveEntry"
            title: popover.row.projectName !== "" ? "Change Project" : "Add to Project"
            icon: "folder-parent"
            onAction: {
                popover.row.moveProjectRequested();
                popover.row.showActionsPopover = false;
            }
        }
        ActionsPopoverDivider { width: 200 }
        ProjectPopoverActionRow {
            width: 200
            objectName: "deleteEntry"
            title: "Delete"
            icon: "trash-can"
            destructive: true
            onAction: {
                popover.row.deleteRequested();
                popover.row.showActionsPopover = false;
            }
        }
    }
}
