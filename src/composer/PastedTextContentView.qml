import QtQuick
import QtQuick.Controls
import Lanternfox

// The whole of a pasted text: read-only but selectable plain text in a monospaced font, broken
// at any character at the view's width, scrolling vertically only. An equal text is never set
// again, so the reader's selection and scroll position stay.
ScrollView {
    id: view

    property string text

    function syncText() {
        if (area.text !== view.text)
            area.text = view.text
    }

    onTextChanged: view.syncText()
    Component.onCompleted: view.syncText()

    clip: true
    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    TextArea {
        id: area
        objectName: "pastedTextArea"
        readOnly: true
        selectByMouse: true
        selectByKeyboard: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        font: PastedTextFormat.contentFont(13)
        color: ColorResource.slateLight
        leftPadding: 16
        rightPadding: 16
        topPadding: 12
        bottomPadding: 12
        background: null
    }
}
