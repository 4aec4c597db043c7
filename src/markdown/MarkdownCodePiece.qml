import QtQuick
import Lanternfox

// One piece of a code block's code, as MarkdownCodePieceView's pieceDelegate wants it: a
// read-only plain TextEdit that shows the piece's text and its share of the block's
// selection (the line feed after it too, when selected, after its last line), with tabs that
// stop where its whole line's do, and tells the pieces how wide its text is. A block gives it
// its width, font and colours; what it holds (a highlighter) joins the piece's children.
TextEdit {
    id: codeText

    required property int index
    required property string pieceText
    required property int pieceStart
    required property int pieceSelectionStart
    required property int pieceSelectionEnd
    required property bool pieceSelectsLineFeed
    // The block's pieces, told this one's width.
    property MarkdownCodePieces pieces

    textFormat: TextEdit.PlainText
    readOnly: true
    activeFocusOnPress: false
    wrapMode: TextEdit.NoWrap
    onContentWidthChanged: {
        if (codeText.pieces)
            codeText.pieces.setPieceWidth(codeText.index, codeText.contentWidth)
    }

    // Fills the piece: the last piece of a streaming block gets only its new end.
    MarkdownCodeText {
        document: codeText.textDocument
        code: codeText.pieceText
        selectionStart: codeText.pieceSelectionStart
        selectionEnd: codeText.pieceSelectionEnd
        // Placed where the pieces before it on a long line's row end.
        lineX: codeText.x
    }
    // The line feed after a piece is in no piece's text: its share of a selection shows here,
    // a space wide after the last line.
    Rectangle {
        readonly property rect lineEnd: codeText.pieceSelectsLineFeed
                                        ? codeText.positionToRectangle(codeText.length)
                                        : Qt.rect(0, 0, 0, 0)
        objectName: "codeLineFeedSelection"
        visible: codeText.pieceSelectsLineFeed
        x: lineEnd.x
        y: lineEnd.y
        width: spaceMetrics.advanceWidth(" ")
        height: lineEnd.height
        color: codeText.selectionColor
        FontMetrics {
            id: spaceMetrics
            font: codeText.font
        }
    }
}
