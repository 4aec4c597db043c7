import QtQuick
import Lanternfox

// Names a chat. The caller owns the text: it binds `text` and takes each edit, already cut to
// 50 characters, from textEdited(); "Rename" stays disabled while the text is blank. The
// dialog never sets `text` itself, so each showing starts from what the caller gives. The
// field waits for a click before it takes the keyboard.
ProjectDialogFrame {
    id: dialog
    objectName: "chatRenameDialog"

    property string text
    readonly property bool canConfirm: dialog.text.trim().length > 0

    signal confirm
    signal textEdited(string text)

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
                    const typed = field.text;
                    const capped = TextLimits.prefix(typed, TextLimits.nameCharacters);
                    const cursor = Math.min(field.cursorPosition, capped.length);
                    dialog.textEdited(capped);
                    if (capped !== typed) {
                        // The cut may have left the caller's text as it was: show it again,
                        // and keep the cursor where the edit left it, within what remains.
                        if (field.text !== dialog.text)
                            field.text = Qt.binding(() => dialog.text);
                        field.cursorPosition = Math.min(cursor, field.text.length);
                    }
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
