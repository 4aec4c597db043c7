import QtQuick
import Lanternfox

// An item of a list: its marker ("•", "3." …) in the indent, its blocks beside it.
MarkdownColumn {
    id: listItem

    property bool tight: false
    property string marker

    leftPadding: listItem.theme.listIndent
    spacing: listItem.tight ? listItem.theme.tightSpacing : listItem.theme.blockSpacing

    Text {
        width: listItem.theme.listIndent - 6
        horizontalAlignment: Text.AlignRight
        textFormat: Text.PlainText
        text: listItem.marker
        font: listItem.theme.font
        color: listItem.theme.secondaryTextColor
    }
}
