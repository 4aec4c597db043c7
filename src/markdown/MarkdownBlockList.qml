import QtQuick
import Lanternfox

// A column of Markdown blocks (the text itself, or the content of a quote or list item).
MarkdownColumn {
    id: list

    property MarkdownBlockModel blocks
    property MarkdownDocument document
    property MarkdownTheme theme
    property bool selectable: true
    property bool tight: false
    property color textColor: list.theme ? list.theme.textColor : "black"
    // Makes the lists inside quotes and list items: a component of this file, from the view.
    property Component blockListComponent

    implicitWidth: list.width
    spacing: !list.theme ? 0 : list.tight ? list.theme.tightSpacing : list.theme.blockSpacing

    Repeater {
        id: repeater
        objectName: "markdownBlockRepeater"
        model: list.blocks
        // Qt 6.4's qmllint does not let components use the ids around them; these are only
        // created here, in this file's context.
        // qmllint disable unqualified
        delegate: MarkdownBlock {
            width: list.width
            document: list.document
            theme: list.theme
            selectable: list.selectable
            textColor: list.textColor
            blockListComponent: list.blockListComponent
        }
        // qmllint enable unqualified
    }
}
