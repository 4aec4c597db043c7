import QtQuick
import Lanternfox

// Asks before a chat is deleted: "Delete Chat" is enabled only once the acknowledgement is
// ticked; each showing starts unticked. Deletes nothing itself; the caller acts on confirm().
ProjectDialogFrame {
    id: dialog
    objectName: "chatDeleteConfirmationDialog"

    // The chat's title, shown as it is.
    property string chatTitle
    readonly property bool confirmed: tick.checked

    onVisibleChanged: tick.checked = false

    QtObject {
        id: tick
        property bool checked: false
    }

    signal confirm

    icon: "trash-can"
    title: "Delete Chat"
    // Looked up piece by piece before joining; the frame's own lookup finds no entry for it.
    subtitle: qsTr("This will permanently delete") + " \""
              + (dialog.chatTitle.length > 0 ? dialog.chatTitle : qsTr("Untitled Chat")) + "\"."

    Column {
        width: dialog.innerWidth
        spacing: 16

        DialogAcknowledgementToggle {
            objectName: "deleteAcknowledgement"
            width: parent.width
            text: qsTr("I understand this will delete all chats.")
            checked: dialog.confirmed
            onToggled: checked => tick.checked = checked
        }

        DialogMainButton {
            objectName: "deleteButton"
            text: qsTr("Delete Chat")
            textColor: ColorResource.miscWhite
            fillColor: dialog.confirmed ? ColorResource.miscError
                                        : ColorResource.withOpacity(ColorResource.miscError, 0.45)
            enabled: dialog.confirmed
            onClicked: dialog.confirm()
        }
    }
}
