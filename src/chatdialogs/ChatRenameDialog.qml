import QtQuick
import Lanternfox

// Names a chat. The caller owns the text (bound both ways) and acts on confirm(); the name is
// cut to 50 characters as it is edited, and "Rename" stays disabled while it is blank.
ProjectDialogFrame {
    id: dialog
    objectName: "chatRenameDialog"

    property string text
    readonly property bool canConfirm: dialog.text.trim().length > 0

    signal confirm

    icon: "pen"
    title: "Rename Chat"
    subtitle: "Update the name of this chat"

    Column {
        width: dialog.innerWidth
        spacing: 8

        Rectangle {
            width: parent.width
            height: 40
            radius: 10
            color: ColorResource.ivoryDark
            border.width: 1
            border.color: ColorResource.miscBorder

            TextInput {
                id: field
                objectName: "chatNameField"
                x: 8
                width: parent.width - 16
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                color: ColorResource.slateLight
                text: dialog.text
                onTextEdited: {
                    const capped = TextLimits.prefix(field.text, TextLimits.nameCharacters);
                    if (capped !== field.text) {
                        // Keep the cursor where the edit left it, within what remains.
                        const cursor = Math.min(field.cursorPosition, capped.length);
                        field.text = capped;
                        field.cursorPosition = cursor;
                    }
                    dialog.text = field.text;
                }
                Text {
                    visible: field.text.length === 0
                    text: qsTr("Chat name")
                    font: field.font
                    color: ColorResource.cloudLight
                }
            }
        }

        DialogMainButton {
            objectName: "renameButton"
            text: qsTr("Rename")
            enabled: dialog.canConfirm
            opacity: dialog.canConfirm ? 1 : 0.6
            onClicked: dialog.confirm()
        }
    }
}
