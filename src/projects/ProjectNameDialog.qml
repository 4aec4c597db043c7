import QtQuick
import Lanternfox

// The body of the project naming dialogs: a name field cut to the name limit on every edit,
// its counter and the confirm button, enabled while the name is not blank. The presenter owns
// the text: it binds `text`, takes each edit from textEdited() and acts on confirm(); the
// dialog never sets `text` itself. Return and Escape do nothing, and the field waits for a
// click before it takes the keyboard.
ProjectDialogFrame {
    id: dialog

    property string text
    property string placeholder
    property string buttonTitle
    property int fieldTextSize: 14
    readonly property bool canConfirm: ProjectNaming.canConfirm(dialog.text)

    signal confirm
    signal textEdited(string text)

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
                font: AppFonts.font("GoogleSansFlex120pt-Regular", dialog.fieldTextSize)
                color: ColorResource.slateLight
                text: dialog.text
                Keys.onReturnPressed: event => event.accepted = true
                Keys.onEnterPressed: event => event.accepted = true
                onTextEdited: {
                    const typed = field.text;
                    const cut = ProjectNaming.limited(typed);
                    const cursor = Math.min(field.cursorPosition, cut.length);
                    dialog.textEdited(cut);
                    if (cut !== typed) {
                        // The cut may have left the presenter's text as it was: show it again.
                        if (field.text !== dialog.text)
                            field.text = Qt.binding(() => dialog.text);
                        field.cursorPosition = Math.min(cursor, field.text.length);
                    }
                }
                Text {
                    visible: field.text.length === 0
                    text: qsTr(dialog.placeholder)
                    font: field.font
                    color: ColorResource.cloudLight
                }
            }
        }

        Text {
            objectName: "projectNameCounter"
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: {
                LanguageHandler.language;
                return ProjectNaming.counterText(dialog.text);
            }
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
            color: ColorResource.cloudMedium
        }

        DialogMainButton {
            objectName: "projectNameButton"
            textSize: 16
            text: qsTr(dialog.buttonTitle)
            enabled: dialog.canConfirm
            opacity: dialog.canConfirm ? 1 : 0.6
            onClicked: dialog.confirm()
        }
    }
}
