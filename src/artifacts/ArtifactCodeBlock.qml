import QtQuick
import QtQuick.Controls
import Lanternfox

// The artifact output's code block: a header with the language and a copy button, a divider,
// and the highlighted code, which keeps its lines and scrolls sideways. Fixed colours, the
// same in both appearances.
Item {
    id: codeBlock

    property string language
    // Straight to the pieces: a string property declared here would keep a script copy of the
    // whole block each time a streaming block grows.
    property alias code: codeView.code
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
                content: codeView.pieces
            }
        }

        Rectangle {
            width: column.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.06)
        }

        // Scrolls sideways by its bar or a sideways wheel. The clip is made only for code
        // wider than the block, and grows in steps rather than with every line: while an
        // answer streams, a clip that changed would have every piece under it drawn again.
        Item {
            id: scroller
            objectName: "codeBlockScroller"
            property real contentX: 0
            readonly property real contentWidth: codeView.pieces.contentWidth + 32
            readonly property bool overflows: scroller.contentWidth > scroller.width + 0.5
            readonly property real maxContentX: Math.max(0, scroller.contentWidth - scroller.width)
            width: column.width
            height: codeView.implicitHeight + 28 + (scroller.overflows ? 8 : 0)

            Item {
                objectName: "codeBlockClip"
                width: scroller.width
                height: Math.ceil(scroller.height / 2048) * 2048
                clip: scroller.overflows

                MarkdownCodePieceView {
                    id: codeView
                    objectName: "codeBlockPieces"
                    x: 16 - Math.min(scroller.contentX, scroller.maxContentX)
                    y: 14
                    width: Math.max(0, scroller.width - 32)
                    height: codeView.implicitHeight
                    viewLeft: Math.min(scroller.contentX, scroller.maxContentX) - 16
                    viewWidth: scroller.width
                    // qmllint disable unqualified
                    pieceDelegate: MarkdownCodePiece {
                        id: codeText
                        objectName: "codeBlockText"
                        // A given width (the lines do not wrap, so any will do): sized by its
                        // text, the piece would be laid out again whole for every line added.
                        width: codeView.width
                        pieces: codeView.pieces
                        font.family: codeBlock.theme ? codeBlock.theme.monospaceFamily : "monospace"
                        font.pixelSize: 13
                        color: Qt.rgba(0.85, 0.87, 0.92, 1)
                        selectionColor: Qt.rgba(0.4, 0.54, 0.95, 0.35)
                        selectedTextColor: Qt.rgba(0.85, 0.87, 0.92, 1)

                        ArtifactCodeHighlighter {
                            document: codeText.textDocument
                            language: codeBlock.language
                            pieces: codeView.pieces
                            pieceStart: codeText.pieceStart
                        }
                        TextLineSpacing {
                            document: codeText.textDocument
                            spacing: 4
                        }
                    }
                    // qmllint enable unqualified
                }
            }

            // Made only for code wider than the block, which most code is not.
            // Qt 6.4's qmllint does not let components use the ids around them; this one is
            // only created here, in this file's context.
            // qmllint disable unqualified
            Loader {
                active: scroller.overflows
                y: scroller.height - 8
                width: scroller.width
                height: 8
                sourceComponent: ScrollBar {
                    objectName: "codeBlockScrollBar"
                    orientation: Qt.Horizontal
                    policy: ScrollBar.AsNeeded
                    size: scroller.width / scroller.contentWidth
                    position: Math.min(scroller.contentX, scroller.maxContentX) / scroller.contentWidth
                    // Only the user's moves scroll: the position follows the content, whose width
                    // changes as pieces far along are laid out.
                    onPositionChanged: {
                        const x = position * scroller.contentWidth
                        if (pressed && Math.abs(x - scroller.contentX) > 0.5)
                            scroller.contentX = x
                    }
                }
            }
            // qmllint enable unqualified
            WheelHandler {
                orientation: Qt.Horizontal
                target: null
                onWheel: event => {
                    const delta = event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.angleDelta.x / 4
                    scroller.contentX = Math.max(0, Math.min(scroller.maxContentX, scroller.contentX - delta))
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
