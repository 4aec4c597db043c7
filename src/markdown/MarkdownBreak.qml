import QtQuick
import Lanternfox

// A thematic break: a thin rule across the text.
Item {
    id: rule

    property MarkdownTheme theme

    objectName: "markdownBreak"
    implicitHeight: rule.theme.blockSpacing + 1

    Rectangle {
        y: Math.round(rule.theme.blockSpacing / 2)
        width: rule.width
        height: 1
        color: rule.theme.thematicBreakColor
    }
}
