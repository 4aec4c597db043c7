import QtQuick
import Lanternfox

// A paragraph of a Markdown text (a row of MarkdownColumn, which sets its values).
MarkdownText {
    id: paragraph

    property color textColor
    property bool selectable: true

    objectName: "markdownParagraph"
    color: paragraph.textColor
    selectByMouse: paragraph.selectable
}
