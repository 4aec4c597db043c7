pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Lanternfox

// One chat of a project's page: title, age and a more button whose popover offers the chat's
// actions. The row exports by itself and reports it on its own alert; every other entry
// emits its signal before the popover closes, and the page acts on it.
Item {
    id: row

    property string chatID
    property string title
    // A Date.
    property var createdAt
    property bool isPinned: false
    // The more button's own area takes the pointer from the row's: either keeps it hovered.
    readonly property bool isHovered: hover.containsMouse || moreArea.containsMouse
    readonly property alias controller: rowController

    signal open
    signal renameRequest
    signal pinToggle
    signal archiveRequest
    signal changeProjectRequest
    signal removeFromProjectRequest
    signal deleteRequest

    height: 72
    implicitHeight: 72

    ProjectChatRowController {
        id: rowController
        chatID: row.chatID
        title: row.title
        createdAtMs: row.createdAt instanceof Date ? row.createdAt.getTime() : 0
    }

    Rectangle {
        objectName: "chatRowBackground"
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.ivoryMedium, row.isHovered ? 1 : 0)
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.InOutQuad }
        }
    }

    MouseArea {
        id: hover
        objectName: "chatRowArea"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.open()
    }

    Column {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: moreButton.x - 12 - 12
        spacing: 3

        Text {
            objectName: "chatRowTitle"
            width: parent.width
            text: row.title.length > 0 ? row.title : qsTr("Untitled Chat")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 16)
            color: ColorResource.slateLight
        }
        Text {
            objectName: "chatRowAge"
            width: parent.width
            text: rowController.relativeTime
            elide: Text.ElideRight
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
            color: ColorResource.cloudMedium
        }
    }

    Rectangle {
        id: moreButton
        objectName: "chatRowMoreButton"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        radius: 8
        // Kept at a tiny opacity, not clear, so it still takes clicks.
        color: ColorResource.withOpacity(ColorResource.ivoryMedium, row.isHovered ? 1 : 0.0000000001)
        // Fades with the row's own fill.
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.InOutQuad }
        }

        AppIcon {
            anchors.centerIn: parent
            width: 20
            height: 20
            name: "menu"
            color: ColorResource.slateLight
        }
        MouseArea {
            id: moreArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: rowController.showActionsPopover = true
        }

        AppPopover {
            id: actions
            arrowEdge: PopoverPlacement.Top
            visible: rowController.showActionsPopover
            holdsKeyboard: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            onClosed: rowController.showActionsPopover = false

            contentItem: Column {
                id: entries
                objectName: "chatRowPopover"
                // As wide as the widest entry needs.
                width: {
                    let widest = 0;
                    for (let i = 0; i < entries.children.length; ++i)
                        widest = Math.max(widest, entries.children[i].implicitWidth);
                    return widest;
                }

                ProjectPopoverActionRow {
                    width: entries.width
                    objectName: "rowRenameAction"
                    title: "Rename"
                    icon: "pen"
                    onAction: { row.renameRequest(); rowController.showActionsPopover = false; }
                }
                ProjectPopoverActionRow {
                    width: entries.width
                    objectName: "rowPinAction"
                    title: row.isPinned ? "Unpin chat" : "Pin chat"
                    icon: "pin"
                    onAction: { row.pinToggle(); rowController.showActionsPopover = false; }
                }
                ProjectPopoverActionRow {
                    width: entries.width
                    objectName: "rowArchiveAction"
                    title: "Archive"
                    icon: "archive"
                    onAction: { row.archiveRequest(); rowController.showActionsPopover = false; }
                }
                ProjectPopoverActionRow {
                    width: entries.width
                    objectName: "rowExportMarkdown"
                    title: "Export as Markdown"
                    icon: "upload"
                    onAction: rowController.exportChat("Markdown")
                }
                ProjectPopoverActionRow {
                    width: entries.width
                    objectName: "rowExportPDF"
                    title: "Export as PDF"
                    icon: "upload"
                    onAction: rowController.exportChat("PDF")
                }
                ProjectPopoverActionRow {
                    width: entries.width
                    objectName: "rowExportPlainText"
                    title: "Export as Plain Text"
                    icon: "upload"
                    onAction: rowController.exportChat("Plain Text")
                }
                ActionsPopoverDivider { width: entries.width }
                ProjectPopoverActionRow {
                    width: entries.width
                    objectName: "rowChangeProjectAction"
                    title: "Change Project"
                    icon: "folder-parent"
                    onAction: { row.changeProjectRequest(); rowController.showActionsPopover = false; }
                }
                ProjectPopoverActionRow {
                    width: entries.width
                    objectName: "rowRemoveFromProjectAction"
                    title: "Remove from Project"
                    icon: "folder-remove"
                    onAction: { row.removeFromProjectRequest(); rowController.showActionsPopover = false; }
                }
                ActionsPopoverDivider { width: entries.width }
                ProjectPopoverActionRow {
                    width: entries.width
                    objectName: "rowDeleteAction"
                    title: "Delete"
                    icon: "trash-can"
                    destructive: true
                    onAction: { row.deleteRequest(); rowController.showActionsPopover = false; }
                }
            }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ColorResource.miscBorder
    }

    Popup {
        objectName: "chatRowExportAlert"
        parent: Overlay.overlay
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: false
        closePolicy: Popup.NoAutoClose
        background: null
        visible: rowController.exportAlertMessage !== undefined
        contentItem: AppAlertView {
            title: rowController.exportAlertIsSuccess ? qsTr("Export Complete") : qsTr("Export Failed")
            message: rowController.exportAlertMessage !== undefined ? rowController.exportAlertMessage : ""
            onDismiss: rowController.dismissExportAlert()
        }
    }
}
