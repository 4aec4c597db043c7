import QtQuick
import Lanternfox

// A heading of a Markdown text (a row of MarkdownColumn, which sets its values).
MarkdownText {
    id: heading

    property int level: 1
    property bool selectable: true

    objectName: "markdownHeading"
    color: heading.theme.headingColor
    fontScale: heading.theme.headingScales[Math.min(Math.max(heading.level, 1), 6) - 1] ?? 1
    fontWeight: heading.theme.headingWeight
    topPadding: heading.level <= 2 ? heading.theme.blockSpacing / 2 : 0
    selectByMouse: heading.selectable
}
