import QtQuick
import QtQuick.Controls
import Lanternfox

// The artifact output's code block: a header with the language and a copy button, a divider,
// and the highlighted code, which keeps its lines and scrolls sideways. Fixed colours, the
// same in both appearances.
Item {
    id: codeBlock

    property string language
    property string code
    property MarkdownTheme theme
    readonly property alias codeView: codeView
    readonly property alias scroller: scroller

    implicitHeight: column.implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(0.11, 0.12, 0.15, 1)
    }

    Column {
        id: column
        width: codeBlock.width

        Rectangle {
            objectName: "codeBlockHeader"
            width: column.width
            height: Math.max(copyButton.implicitHeight, label.implicitHeight) + 18
            radius: 8
            color: Qt.rgba(0.16, 0.17, 0.21, 1)
            // Square lower corners under the rounded upper ones.
            Rectangle {
                width: parent.width
                height: 8
                anchors.bottom: parent.bottom
                color: parent.color
            }

            Row {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    name: "chevron.left.forwardslash.chevron.right"
                    color: Qt.rgba(0.5, 0.55, 0.68, 1)
                }
                Text {
                    id: label
                    objectName: "codeBlockLanguage"
                    anchors.verticalCenter: parent.verticalCenter
                    text: ArtifactsViewModel.codeBlockLabel(codeBlock.language)
                    textFormat: Text.PlainText
                    font.family: codeBlock.theme ? codeBlock.theme.monospaceFamily : "monospace"
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Qt.rgba(1, 1, 1, 0.5)
                }
            }
            CodeBlockCopyButton {
                id: copyButton
                objectName: "codeBlockCopyButton"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                content: codeBlock.code
            }
        }

        Rectangle {
            width: column.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.06)
        }

        Flickable {
            id: scroller
            objectName: "codeBlockScroller"
            readonly property bool overflows: scroller.contentWidth > scroller.width + 0.5
            width: column.width
            height: codeView.implicitHeight + 28 + (scroller.overflows ? 8 : 0)
            contentWidth: codeView.pieces.contentWidth + 32
            contentHeight: height
            clip: true
            interactive: false
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.horizontal: ScrollBar {
                policy: scroller.overflows ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            MarkdownCodePieceView {
                id: codeView
                objectName: "codeBlockPieces"
                x: 16
                y: 14
                width: Math.max(0, scroller.width - 32)
                height: codeView.implicitHeight
                code: codeBlock.code
                // qmllint disable unqualified
                pieceDelegate: TextEdit {
                    id: codeText
                    required property int index
                    required property string pieceText
                    required property int pieceStart
                    required property int pieceSelectionStart
                    required property int pieceSelectionEnd
                    objectName: "codeBlockText"
                    // A given width (the lines do not wrap, so any will do): sized by its
                    // text, the piece would be laid out again whole for every line added.
                    width: codeView.width
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    activeFocusOnPress: false
                    wrapMode: TextEdit.NoWrap
                    font.family: codeBlock.theme ? codeBlock.theme.monospaceFamily : "monospace"
                    font.pixelSize: 13
                    color: Qt.rgba(0.85, 0.87, 0.92, 1)
                    selectionColor: Qt.rgba(0.4, 0.54, 0.95, 0.35)
                    selectedTextColor: Qt.rgba(0.85, 0.87, 0.92, 1)
                    onContentWidthChanged: codeView.pieces.setPieceWidth(codeText.index, codeText.contentWidth)

                    // Fills the piece: the last piece of a streaming block gets only its new end.
                    MarkdownCodeText {
                        document: codeText.textDocument
                        code: codeText.pieceText
                        selectionStart: codeText.pieceSelectionStart
                        selectionEnd: codeText.pieceSelectionEnd
                    }
                    ArtifactCodeHighlighter {
                        document: codeText.textDocument
                        language: codeBlock.language
                    }
                    TextLineSpacing {
                        document: codeText.textDocument
                        spacing: 4
                    }
                }
                // qmllint enable unqualified
            }
            WheelHandler {
                orientation: Qt.Horizontal
                target: null
                onWheel: event => {
                    const delta = event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.angleDelta.x / 4
                    scroller.contentX = Math.max(0, Math.min(scroller.contentWidth - scroller.width,
                                                             scroller.contentX - delta))
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.06)
    }
}
