import QtQuick
import Lanternfox

// A code block's code as pieces (MarkdownCodePieces), each drawn by one text item made from
// `pieceDelegate`, with one selection across them: press and drag selects, a double click
// takes a word, Shift extends, and the copy and select-all keys work on the whole code. A long
// block that grows while an answer streams changes only its last piece, a long line's pieces
// stand side by side on its row, and pieces far from the visible part of the view it scrolls
// in are kept out of the scene.
//
// The delegate is a text item that takes the required properties `index`, `pieceText`,
// `pieceStart`, `pieceSelectionStart`, `pieceSelectionEnd` and `pieceSelectsLineFeed`, shows
// its text and selection through a MarkdownCodeText (and the line feed after it, when
// selected, after its last line), and reports its content width to `pieces`.
Item {
    id: view

    // Held by the pieces only, not also as a script string copied on every change.
    property alias code: pieces.code
    property bool selectable: true
    property Component pieceDelegate
    readonly property alias pieces: pieces
    readonly property alias pieceColumn: column
    // The scrolling view the block is shown in (the nearest Flickable by default).
    property Flickable viewport: view.findViewport()
    // What the block shows of the pieces across, when it scrolls them sideways itself: from
    // viewLeft, viewWidth wide (negative: all of it).
    property real viewLeft: 0
    property real viewWidth: -1

    implicitWidth: pieces.contentWidth
    implicitHeight: pieces.contentHeight

    function findViewport() {
        for (let item = view.parent; item; item = item.parent) {
            if (item.contentItem !== undefined && item.contentY !== undefined)
                return item
        }
        return null
    }

    MarkdownCodePieces {
        id: pieces
        // Read for what moves the block within the view: scrolling, and the content above it.
        viewTop: view.viewport ? (view.viewport.contentY, view.viewport.contentHeight,
                                  view.viewport.originY, view.y,
                                  view.mapFromItem(view.viewport, 0, 0).y) : 0
        viewHeight: view.viewport ? view.viewport.height : -1
        viewLeft: view.viewLeft
        viewWidth: view.viewWidth
    }

    // The pieces place their items: rows one under the other, a long line's side by side.
    Item {
        id: column
        width: view.width
        height: pieces.contentHeight

        Repeater {
            model: pieces
            delegate: view.pieceDelegate
            onItemAdded: (index, item) => pieces.placeItem(index, item)
        }
    }

    MouseArea {
        objectName: "codePieceSelector"
        width: Math.max(view.width, pieces.contentWidth)
        height: column.height
        enabled: view.selectable
        // A drag selects, as in a text item, rather than scrolling a list around the block.
        preventStealing: true
        cursorShape: Qt.IBeamCursor
        onPressed: mouse => {
            view.forceActiveFocus(Qt.MouseFocusReason)
            const at = pieces.positionAt(mouse.x, mouse.y)
            if (mouse.modifiers & Qt.ShiftModifier)
                pieces.extendTo(at)
            else
                pieces.select(at, at)
        }
        onPositionChanged: mouse => pieces.extendTo(pieces.positionAt(mouse.x, mouse.y))
        onDoubleClicked: mouse => pieces.selectWordAt(pieces.positionAt(mouse.x, mouse.y))
    }

    Keys.onPressed: event => {
        if (event.matches(StandardKey.Copy)) {
            event.accepted = pieces.copySelection()
        } else if (event.matches(StandardKey.SelectAll) && view.selectable) {
            pieces.selectAll()
            event.accepted = true
        }
    }
    // Like a text item's, the selection goes with the keyboard focus.
    onActiveFocusChanged: {
        if (!view.activeFocus)
            pieces.clearSelection()
    }
}
