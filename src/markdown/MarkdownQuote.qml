import QtQuick
import Lanternfox

// A block quote: a bar beside its blocks, in the theme's secondary colour.
MarkdownColumn {
    id: quote

    objectName: "markdownQuote"
    leftPadding: quote.theme.quoteBarWidth + quote.theme.quoteIndent
    spacing: quote.theme.blockSpacing
    textColor: quote.theme.secondaryTextColor

    Rectangle {
        width: quote.theme.quoteBarWidth
        height: quote.height
        radius: width / 2
        color: quote.theme.quoteBarColor
    }
}
