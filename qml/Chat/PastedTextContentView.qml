import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// Stand-in for the read-only pasted-text view until the real view is merged.
ScrollView {
    id: view

    property string text

    clip: true

    TextArea {
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        leftPadding: 16
        rightPadding: 16
        topPadding: 12
        bottomPadding: 12
        font.family: "monospace"
        font.pixelSize: 13
        color: ColorResource.slateLight
        background: null
        text: view.text
    }
}
