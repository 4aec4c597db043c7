import QtQuick
import Lanternfox

// Asks before a chat of a project's page is deleted: the button stays disabled until the
// acknowledgement is ticked; each showing starts unticked.
ProjectDialogFrame {
    id: dialog
    objectName: "projectChatDeleteDialog"

    // The chat's title as stored (may be empty).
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
    // Looked up here; the frame's own lookup finds no entry and shows it as it is.
    subtitle: qsTr("This will permanently delete") + " \""
              + (dialog.chatTitle.length > 0 ? dialog.chatTitle : qsTr("Untitled Chat")) + "\"."

    Column {
        width: dialog.innerWidth
        spacing: 16

        DialogAcknowledgementToggle {
            objectName: "chatDeleteAcknowledgement"
            text: qsTr("I understand this will delete all chats.")
            checked: dialog.confirmed
            onToggled: checked => tick.checked = checked
        }

        DialogMainButton {
            objectName: "chatDeleteButton"
            height: 44
            implicitHeight: 44
            text: qsTr("Delete Chat")
            enabled: dialog.confirmed
            textColor: ColorResource.miscWhite
            fillColor: dialog.confirmed ? ColorResource.miscError
                                        : ColorResource.withOpacity(ColorResource.miscError, 0.45)
            onClicked: dialog.confirm()
        }
    }
}
