import QtQuick
import QtQuick.Controls
import Lanternfox

// A single-line field under the same cap as the editor, without counter. Edits are reported
// through textEdited (already capped).
Item {
    id: field

    property string text
    property string placeholder
    property int maxCharacters: ArtifactsViewModel.maxCharacters
    readonly property ArtifactsViewModel engine: ArtifactsViewModel
    readonly property alias textField: input

    signal textEdited(string text)

    implicitHeight: 42
    onTextChanged: if (input.text !== field.text) input.text = field.text
    Component.onCompleted: input.text = field.text

    Rectangle {
        y: 2
        width: field.width
        height: 40
        radius: 7
        color: ColorResource.ivoryDark
    }

    TextField {
        id: input
        objectName: "inlineTextField"
        y: 2
        width: field.width
        height: 40
        leftPadding: 10
        rightPadding: 10
        background: null
        placeholderText: qsTr(field.placeholder)
        placeholderTextColor: ColorResource.cloudMedium
        selectByMouse: true
        font: AppFonts.font("GoogleSansFlex120pt-Regular", 15)
        color: ColorResource.slateLight
        opacity: input.enabled ? 1 : 0.68

        onTextChanged: {
            if (input.inputMethodComposing || input.text === field.text)
                return
            const capped = field.engine.limitedText(input.text, field.maxCharacters)
            if (capped !== input.text) {
                const cursor = Math.min(input.cursorPosition, capped.length)
                input.text = capped
                input.cursorPosition = cursor
            }
            if (capped !== field.text)
                field.textEdited(capped)
        }
    }
}
