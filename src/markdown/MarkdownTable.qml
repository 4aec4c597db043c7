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
    property var columnWidths: []
    readonly property real tableWidth: table.columnWidths.reduce((sum, w) => sum + w, 0)

    objectName: "markdownTable"
    implicitHeight: scroller.height

    function scheduleLayout() {
        layoutTimer.restart()
    }

    function layoutColumns() {
        const widths = []
        for (let r = 0; r < rowRepeater.count; ++r) {
            const row = rowRepeater.itemAt(r)
            if (!row)
                continue
            for (let c = 0; c < row.cells.count; ++c) {
                const cell = row.cells.itemAt(c)
                if (cell)
                    widths[c] = Math.max(widths[c] ?? 0, Math.min(Math.ceil(cell.implicitWidth),
                                                                   table.theme.tableMaxColumnWidth))
            }
        }
        for (let c = 0; c < table.columns; ++c)
            widths[c] = widths[c] ?? 2 * table.theme.tableCellPadding
        if (JSON.stringify(widths) !== JSON.stringify(table.columnWidths))
            table.columnWidths = widths
    }

    onColumnsChanged: table.scheduleLayout()

    // Cells report their widths one by one; the columns are laid out once they all have.
    Timer {
        id: layoutTimer
        interval: 0
        onTriggered: table.layoutColumns()
    }

    // Scrolls sideways by its bar only: a clipped item with an offset, far cheaper per table
    // than a Flickable, and the bar made only for a table wider than the text column.
    Item {
        id: scroller
        property real contentX: 0
        readonly property real contentWidth: frame.width
        readonly property bool overflows: scroller.contentWidth > scroller.width + 0.5
        width: table.width
        height: frame.height + (scroller.overflows ? 10 : 0)
        clip: scroller.overflows

        Loader {
            active: scroller.overflows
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
                onPositionChanged: scroller.contentX = position * scroller.contentWidth
            }
            // qmllint enable unqualified
        }

        Item {
            id: frame
            x: -scroller.contentX
            width: table.tableWidth + 1
            height: rowColumn.height + 1

            Column {
                id: rowColumn
                x: 0
                y: 0

                Repeater {
                    id: rowRepeater
                    model: table.blocks
                    // Qt 6.4's qmllint does not let components use the ids around them; these are only
                    // created here, in this file's context.
                    // qmllint disable unqualified
                    delegate: Item {
                        id: rowItem

                        required property bool header
                        required property MarkdownBlockModel blocks
                        required property int index
                        readonly property alias cells: cellRepeater

                        width: frame.width
                        height: cellRow.height

                        Rectangle {
                            anchors.fill: parent
                            color: rowItem.header ? table.theme.tableHeaderBackground : "transparent"

                            Rectangle {
                                visible: rowItem.index > 0
                                width: parent.width
                                height: 1
                                color: table.theme.tableBorderColor
                            }
                        }
                        Row {
                            id: cellRow

                            Repeater {
                                id: cellRepeater
                                model: rowItem.blocks
                                delegate: MarkdownText {
                                    id: cell

                                    required property string html
                                    required property int alignment
                                    required property int index

                                    objectName: "markdownTableCell"
                                    // Until the columns are laid out, as wide as its own text.
                                    width: table.columnWidths[cell.index]
                                           ?? Math.min(cell.implicitWidth, table.theme.tableMaxColumnWidth)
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
                                    onImplicitWidthChanged: table.scheduleLayout()
                                    Component.onCompleted: table.scheduleLayout()
                                }
                            }
                        }
                    }
                    // qmllint enable unqualified
                }
            }

            // Column rules, once for the whole table.
            Repeater {
                model: Math.max(0, table.columns - 1)
                // qmllint disable unqualified
                delegate: Rectangle {
                    required property int index
                    x: table.columnWidths.slice(0, index + 1).reduce((sum, w) => sum + w, 0)
                    width: 1
                    height: frame.height
                    color: table.theme.tableBorderColor
                }
                // qmllint enable unqualified
            }

            Rectangle {
                width: frame.width
                height: frame.height
                color: "transparent"
                border.color: table.theme.tableBorderColor
                border.width: 1
                radius: 4
            }
        }
    }
}
