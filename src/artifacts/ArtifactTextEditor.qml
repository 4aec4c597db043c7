import QtQuick
import QtQuick.Controls
import Lanternfox

// A multi-line editor under a cap of user-perceived characters, with its placeholder and,
// near the cap, a counter. Edits are reported through textEdited (already capped); text the
// program puts in is shown whole until the next edit. The cap applies to committed text only,
// never inside an input method's pre-edit, and keeps the cursor.
Item {
    id: editor

    property string text
    property string placeholder
    property bool isDisabled: false
    property int maxCharacters: ArtifactsViewModel.maxCharacters
    readonly property ArtifactsViewModel engine: ArtifactsViewModel
    readonly property int count: editor.engine.characterCount(editor.text)
    readonly property bool showsCounter: editor.count >= editor.maxCharacters - 500
    readonly property bool atCap: editor.count >= editor.maxCharacters
    readonly property alias textArea: area

    signal textEdited(string text)

    onTextChanged: if (area.text !== editor.text) area.text = editor.text
    Component.onCompleted: area.text = editor.text

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: ColorResource.ivoryDark
    }

    Text {
        objectName: "editorPlaceholder"
        visible: editor.text.length === 0 && area.preeditText.length === 0
        x: 10
        y: 10
        width: editor.width - 20
        text: qsTr(editor.placeholder)
        wrapMode: Text.Wrap
        font: AppFonts.font("GoogleSansFlex120pt-Regular", 15)
        color: ColorResource.cloudMedium
    }

    ScrollView {
        id: scroller
        x: 0
        y: 0
        width: editor.width
        height: editor.height - (editor.showsCounter ? counterRow.height + 6 : 0)
        clip: true

        TextArea {
            id: area
            objectName: "editorTextArea"
            enabled: !editor.isDisabled
            opacity: editor.isDisabled ? 0.68 : 1
            leftPadding: 6
            rightPadding: 6
            topPadding: 10
            bottomPadding: 10
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            background: null
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 15)
            color: ColorResource.slateLight
            selectionColor: ColorResource.withOpacity(ColorResource.brandBase, 0.3)
            selectedTextColor: ColorResource.slateLight

            onTextChanged: {
                if (area.inputMethodComposing || area.text === editor.text)
                    return
                const capped = editor.engine.limitedText(area.text, editor.maxCharacters)
                if (capped !== area.text) {
                    const cursor = Math.min(area.cursorPosition, capped.length)
                    area.text = capped
                    area.cursorPosition = cursor
                }
                if (capped !== editor.text)
                    editor.textEdited(capped)
            }
        }
    }

    Row {
        id: counterRow
        objectName: "editorCounterRow"
        visible: editor.showsCounter
        x: 10
        width: editor.width - 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        spacing: 4

        Text {
            objectName: "editorHint"
            visible: editor.atCap
            text: qsTr("Use Chat for longer inputs")
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
            color: ColorResource.brandBase
        }
        Item {
            width: counterRow.width - counter.width - (editor.atCap ? hintWidth.width + 8 : 4)
            height: 1
            TextMetrics {
                id: hintWidth
                text: qsTr("Use Chat for longer inputs")
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
            }
        }
        Text {
            id: counter
            objectName: "editorCounter"
            text: editor.count + "/" + editor.maxCharacters
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 11)
            color: editor.atCap ? ColorResource.miscError : ColorResource.cloudMedium
        }
    }
}
