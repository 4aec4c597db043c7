import QtQuick
import Lanternfox

// Names a chat of a project's page. No length limit: the title is passed on as typed through
// textEdited() (the caller binds `text`; the dialog never sets it); the button stays disabled
// while it is blank. Return and Escape do nothing, and the field waits for a click before it
// takes the keyboard.
ProjectDialogFrame {
    id: dialog
    objectName: "projectChatRenameDialog"

    property string text
    readonly property bool canConfirm: ProjectNaming.canConfirm(dialog.text)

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
                objectName: "chatTitleField"
                x: 14
                width: parent.width - 28
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                color: ColorResource.slateLight
                text: dialog.text
                Keys.onReturnPressed: event => event.accepted = true
                Keys.onEnterPressed: event => event.accepted = true
                onTextEdited: dialog.textEdited(field.text)
                Text {
                    visible: field.text.length === 0
                    text: qsTr("Chat name")
                    font: field.font
                    color: ColorResource.cloudLight
                }
            }
        }

        DialogMainButton {
            objectName: "chatRenameButton"
            text: qsTr("Rename")
            enabled: dialog.canConfirm
            opacity: dialog.canConfirm ? 1 : 0.6
            onClicked: dialog.confirm()
        }
    }
}
