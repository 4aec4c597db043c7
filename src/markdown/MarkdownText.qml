import QtQuick
import Lanternfox

// The rich text of one Markdown block: read-only, selectable with the mouse, links clickable.
TextEdit {
    id: textItem

    property MarkdownDocument document
    property MarkdownTheme theme
    // Size relative to the theme's body text, and a weight of its own (headings); -1 keeps the theme's.
    property real fontScale: 1
    property int fontWeight: -1
    // The rich text to show. It is handed over once the item is complete and has its width:
    // given before, the text is laid out again for each property set after it.
    property string markup
    property bool completed: false
    // Whether the text waits for a width (off for text that takes its own width, like a cell).
    property bool waitsForWidth: true

    // Where the first line starts: a piece of a long paragraph goes on on the last line of the
    // piece before it.
    property real firstLineIndent: 0

    text: !textItem.completed || (textItem.waitsForWidth && textItem.width <= 0) ? ""
          : textItem.firstLineIndent > 0
            ? "<p style=\"margin:0; text-indent:" + textItem.firstLineIndent + "px\">" + textItem.markup + "</p>"
            : textItem.markup
    Component.onCompleted: textItem.completed = true

    textFormat: TextEdit.RichText
    readOnly: true
    wrapMode: TextEdit.Wrap
    // Reading pixelSize makes the binding follow the theme's changes.
    font: textItem.theme.pixelSize > 0 ? textItem.theme.textFont(textItem.fontScale, textItem.fontWeight)
                                       : textItem.theme.font
    color: textItem.theme.textColor
    selectionColor: textItem.theme.selectionColor
    selectedTextColor: textItem.theme.selectedTextColor
    onLinkActivated: link => textItem.document.activateLink(link)
    onLinkHovered: link => textItem.document?.pointAtLink(textItem, link)
}
