import QtQuick
import Lanternfox

// The chat screen's create-project dialog: names a new project and puts the open chat into
// it. Edits the dialog state's name, which keeps itself within 50 characters; the screen's
// controller turns it into a project. The field waits for a click before it takes the
// keyboard.
ProjectDialogFrame {
    id: dialog
    objectName: "createProjectDialog"

    property CreateProjectDialogState dialogState
    property ChatScreenController screen

    readonly property string name: dialog.dialogState ? dialog.dialogState.name : ""
    readonly property bool canConfirm: dialog.name.trim().length > 0

    icon: "folder-Plus"
    title: "Create new project"
    subtitle: "Group related chats together."
    onCancel: dialog.screen.cancelCreateProject()

    Column {
        width: dialog.innerWidth
        spacing: 8

        Rectangle {
            width: parent.width
            height: field.implicitHeight + 16
            radius: 8
            color: ColorResource.ivoryDark
            border.width: 1
            border.color: ColorResource.miscBorder

            TextInput {
                id: field
                objectName: "projectNameField"
                x: 8
                width: parent.width - 16
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                color: ColorResource.slateLight
                text: dialog.name
                onTextEdited: {
                    const cursor = field.cursorPosition;
                    dialog.dialogState.name = field.text;
                    if (field.text !== dialog.name) {
                        // The dialog state cut the name and may have kept it as it was.
                        field.text = Qt.binding(() => dialog.name);
                        field.cursorPosition = Math.min(cursor, field.text.length);
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    visible: field.text.length === 0
                    text: qsTr("Name your project")
                    font: field.font
                    color: ColorResource.cloudLight
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "projectNameCounter"
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: TextLimits.characterCount(dialog.name) + "/" + TextLimits.nameCharacters
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
            color: ColorResource.cloudMedium
        }

        DialogMainButton {
            objectName: "createProjectButton"
            text: qsTr("Create Project")
            textSize: 16
            enabled: dialog.canConfirm
            opacity: dialog.canConfirm ? 1 : 0.6
            onClicked: dialog.screen.createProjectFromDialog()
        }
    }
}
