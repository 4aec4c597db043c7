import QtQuick
import Lanternfox

// The rich text of one Markdown block: read-only, selectable with the mouse, links clickable.
TextEdit {
    id: textItem

    property MarkdownDocument document
    property MarkdownTheme theme

    textFormat: TextEdit.RichText
    readOnly: true
    wrapMode: TextEdit.Wrap
    font: textItem.theme.font
    color: textItem.theme.textColor
    selectionColor: textItem.theme.selectionColor
    selectedTextColor: textItem.theme.selectedTextColor
    onLinkActivated: link => textItem.document.activateLink(link)

    HoverHandler {
        cursorShape: textItem.hoveredLink ? Qt.PointingHandCursor
                                          : (textItem.selectByMouse ? Qt.IBeamCursor : Qt.ArrowCursor)
    }
}
