import QtQuick
import QtQuick.Controls
import Lanternfox

// The built-in code block of MarkdownView: the language above monospaced code that keeps
// its lines and scrolls sideways; the code can be selected.
Rectangle {
    id: codeBlock

    property string language
    // Straight to the pieces: a string property declared here would keep a script copy of the
    // whole block each time a streaming block grows.
    property alias code: codeView.code
    property MarkdownTheme theme
    property bool selectable: true
    readonly property real padding: codeBlock.theme.codeBlockPadding

    implicitHeight: content.implicitHeight + 2 * codeBlock.padding
    color: codeBlock.theme.codeBlockBackground
    radius: codeBlock.theme.codeBlockRadius
    border.color: codeBlock.theme.codeBlockBorderColor
    border.width: 1

    Column {
        id: content
        x: codeBlock.padding
        y: codeBlock.padding
        width: codeBlock.width - 2 * codeBlock.padding
        spacing: 6

        Text {
            objectName: "markdownCodeLanguage"
            visible: codeBlock.language !== ""
            text: codeBlock.language
            textFormat: Text.PlainText
            font.family: codeBlock.theme.monospaceFamily
            font.pixelSize: Math.round(codeBlock.theme.pixelSize * 0.8)
            color: codeBlock.theme.codeBlockLabelColor
        }

        // Scrolls sideways by its bar or a sideways wheel only, so a clipped item with an
        // offset does what a Flickable would, at a fraction of its cost per block.
        Item {
            id: scroller
            objectName: "markdownCodeScroller"
            property real contentX: 0
            readonly property real contentWidth: codeView.pieces.contentWidth
            readonly property bool overflows: scroller.contentWidth > scroller.width + 0.5
            width: content.width
            height: codeView.implicitHeight + (scroller.overflows ? 10 : 0)
            clip: scroller.overflows

            MarkdownCodePieceView {
                id: codeView
                x: -scroller.contentX
                width: scroller.width
                height: codeView.implicitHeight
                viewLeft: scroller.contentX
                viewWidth: scroller.width
                selectable: codeBlock.selectable
                // qmllint disable unqualified
                pieceDelegate: MarkdownCodePiece {
                    objectName: "markdownCode"
                    // A given width (the lines do not wrap): sized by its text, the piece
                    // would be laid out again whole for every line added.
                    width: scroller.width
                    pieces: codeView.pieces
                    font.family: codeBlock.theme.monospaceFamily
                    font.pixelSize: Math.round(codeBlock.theme.pixelSize * codeBlock.theme.codeBlockFontScale)
                    color: codeBlock.theme.codeBlockTextColor
                    selectionColor: codeBlock.theme.selectionColor
                    selectedTextColor: codeBlock.theme.selectedTextColor
                }
                // qmllint enable unqualified
            }
        }
    }

    // Made only for code wider than the block, which most code is not.
    // Qt 6.4's qmllint does not let components use the ids around them; this one is only
    // created here, in this file's context.
    // qmllint disable unqualified
    Loader {
        active: scroller.overflows
        x: content.x
        y: content.y + scroller.y + scroller.height - 10
        width: scroller.width
        sourceComponent: Item {
            height: 10

            ScrollBar {
                objectName: "markdownCodeScrollBar"
                anchors.fill: parent
                orientation: Qt.Horizontal
                policy: ScrollBar.AlwaysOn
                size: scroller.width / scroller.contentWidth
                position: scroller.contentX / scroller.contentWidth
                // Only the user's moves scroll: the position follows the content, whose width
                // changes as pieces far along are laid out.
                onPositionChanged: {
                    const x = position * scroller.contentWidth
                    if (pressed && Math.abs(x - scroller.contentX) > 0.5)
                        scroller.contentX = x
                }
            }
            WheelHandler {
                parent: scroller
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
    // qmllint enable unqualified
}
