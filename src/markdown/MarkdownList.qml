import QtQuick
import Lanternfox

// A bulleted or numbered list; its rows are MarkdownListItem or MarkdownTaskItem.
MarkdownColumn {
    id: list

    property bool tight: false

    objectName: "markdownList"
    spacing: list.tight ? list.theme.tightSpacing : list.theme.blockSpacing
}
