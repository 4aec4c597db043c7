import QtQuick
import Lanternfox

// The page "Data Control": archive, export, unpin and delete every chat. The three changes
// wait for a ticked confirmation; the export asks for a file at once and ends in
// "Export Complete" (or in the alert "Export Failed").
Item {
    id: page
    objectName: "dataControlView"

    component ActionButton: Rectangle {
        id: button

        property string text
        property color textColor: ColorResource.slateLight
        property color fillColor: ColorResource.ivoryMedium
        property color borderColor: ColorResource.miscBorder

        signal clicked

        width: label.implicitWidth + 24
        height: label.implicitHeight + 18
        radius: 8
        color: button.fillColor
        border.width: 1
        border.color: button.borderColor

        Text {
            id: label
            anchors.centerIn: parent
            text: qsTr(button.text)
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: button.textColor
        }

        MouseArea {
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }

    DataControlController {
        id: controller
    }

    Column {
        width: parent.width

        SettingsPageHeader {
            title: "Data Control"
        }

        // The block of rows is inset 16 on every side, above the first row too.
        Column {
            objectName: "settingsRows"
            x: 16
            width: parent.width - 32
            topPadding: 16
            bottomPadding: 16

            SettingsRow {
                objectName: "archiveChatsRow"
                title: "Archive Chats"
                subtitle: "Hide all chats without deleting them"
                ActionButton {
                    objectName: "archiveAllButton"
                    text: "Archive All"
                    onClicked: controller.pendingAction = DataControlController.ArchiveAll
                }
            }

            SettingsRow {
                objectName: "exportChatsRow"
                title: "Export Chats"
                subtitle: "Download all your chats for backup"
                ActionButton {
                    objectName: "exportAllButton"
                    text: "Export all"
                    onClicked: controller.exportAllChats()
                }
            }

            SettingsRow {
                objectName: "unpinChatsRow"
                title: "Unpinned Chats"
                subtitle: "Remove all pinned chats from chats"
                ActionButton {
                    objectName: "unpinAllButton"
                    text: "Unpin all"
                    onClicked: controller.pendingAction = DataControlController.UnpinAll
                }
            }

            SettingsRow {
                objectName: "deleteChatsRow"
                title: "Delete Chats"
                subtitle: "Permanently remove all chats"
                ActionButton {
                    objectName: "deleteAllButton"
                    text: "Delete All"
                    textColor: ColorResource.miscError
                    fillColor: ColorResource.ivoryDark
                    borderColor: ColorResource.miscError
                    onClicked: controller.pendingAction = DataControlController.DeleteAll
                }
            }
        }
    }

    // Both dialogs are always built and follow the controller's state; the confirmation
    // starts unticked on every showing, as a new dialog would.
    DataControlConfirmationDialog {
        id: confirmation
        readonly property int action: controller.pendingAction
        visible: confirmation.action !== DataControlController.NoAction
        title: qsTr(controller.title(confirmation.action))
        subtitle: qsTr(controller.subtitle(confirmation.action))
        icon: controller.icon(confirmation.action)
        confirmTitle: qsTr(controller.confirmTitle(confirmation.action))
        destructive: controller.isDestructive(confirmation.action)
        onCancel: controller.cancel()
        onConfirm: controller.confirm()
    }

    FileExportSuccessDialog {
        visible: controller.hasExportedFile
        fileURL: controller.exportedFileURL
        onDismissed: controller.clearExportedFile()
    }
}
