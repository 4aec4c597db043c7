import QtQuick
import QtQuick.Controls
import Lanternfox

// A Markdown table: each column as wide as its widest cell (up to the theme's limit, then
// wrapped); a table wider than the text column scrolls sideways.
Item {
    id: table

    property MarkdownBlockModel blocks
    property int columns
    property MarkdownDocument document
    property MarkdownTheme theme
    property bool selectable: true
    property color textColor
    // A piece of a long table: the next piece goes on with its rows, it goes on from the one
    // before, and where the table begins (the same for all its pieces, else -1).
    property bool goesOnInNextPiece
    property bool goesOnFromPieceBefore
    property double tableOffset: -1

    // The widths and the sideways scroll the pieces of a long table share, else null.
    readonly property MarkdownTableColumns sharedColumns: table.tableOffset >= 0 && table.document
                                                          ? table.document.tableColumns(table.tableOffset)
                                                          : null

    objectName: "markdownTable"
    implicitHeight: scroller.height

    // Scrolls sideways by its bar only: a clipped item with an offset, far cheaper per table
    // than a Flickable, and the bar made only for a table wider than the text column. The
    // pieces of a long table scroll as one, by the bar under the last.
    Item {
        id: scroller
        property real ownX: 0
        readonly property real contentX: table.sharedColumns ? table.sharedColumns.scrollX
                                                             : scroller.ownX
        readonly property real contentWidth: frame.width
        readonly property bool overflows: scroller.contentWidth > scroller.width + 0.5
        readonly property bool hasBar: scroller.overflows && !table.goesOnInNextPiece
        width: table.width
        height: frame.height + (scroller.hasBar ? 10 : 0)
        clip: scroller.overflows

        Loader {
            active: scroller.hasBar
            y: frame.height
            width: scroller.width
            // qmllint disable unqualified
            sourceComponent: ScrollBar {
                objectName: "markdownTableScrollBar"
                height: 10
                orientation: Qt.Horizontal
                policy: ScrollBar.AlwaysOn
                size: scroller.width / scroller.contentWidth
                position: scroller.contentX / scroller.contentWidth
                onPositionChanged: {
                    if (table.sharedColumns)
                        table.sharedColumns.scrollX = position * scroller.contentWidth
                    else
                        scroller.ownX = position * scroller.contentWidth
                }
            }
            // qmllint enable unqualified
        }

        Item {
            id: frame
            x: -scroller.contentX
            width: grid.implicitWidth
            height: grid.implicitHeight

            MarkdownTableGrid {
                id: grid
                objectName: "markdownTableGrid"
                blocks: table.blocks
                columns: table.columns
                maxColumnWidth: table.theme.tableMaxColumnWidth
                minColumnWidth: 2 * table.theme.tableCellPadding
                ruleColor: table.theme.tableBorderColor
                headerColor: table.theme.tableHeaderBackground
                sharedColumns: table.sharedColumns
                topRule: table.goesOnFromPieceBefore
                // Qt 6.4's qmllint does not let components use the ids around them; cells are
                // only made here, in this file's context.
                // qmllint disable unqualified
                cell: Component {
                    MarkdownText {
                        id: cell

                        property string html
                        property int alignment

                        objectName: "markdownTableCell"
                        leftPadding: table.theme.tableCellPadding
                        rightPadding: table.theme.tableCellPadding
                        topPadding: Math.round(table.theme.tableCellPadding * 0.6)
                        bottomPadding: Math.round(table.theme.tableCellPadding * 0.6)
                        markup: cell.html
                        waitsForWidth: false
                        color: table.textColor
                        horizontalAlignment: cell.alignment === MarkdownBlockModel.AlignCenter
                                             ? TextEdit.AlignHCenter
                                             : cell.alignment === MarkdownBlockModel.AlignRight
                                               ? TextEdit.AlignRight : TextEdit.AlignLeft
                        document: table.document
                        theme: table.theme
                        selectByMouse: table.selectable
                    }
                }
                // qmllint enable unqualified
            }

            // The frame of a piece is open where the table goes on.
            Item {
                width: frame.width
                height: frame.height
                clip: table.goesOnFromPieceBefore || table.goesOnInNextPiece

                Rectangle {
                    readonly property real beyond: 2 * radius
                    y: table.goesOnFromPieceBefore ? -beyond : 0
                    width: frame.width
                    height: frame.height + (table.goesOnFromPieceBefore ? beyond : 0)
                            + (table.goesOnInNextPiece ? beyond : 0)
                    color: "transparent"
                    border.color: table.theme.tableBorderColor
                    border.width: 1
                    radius: 4
                }
            }
        }
    }
}
