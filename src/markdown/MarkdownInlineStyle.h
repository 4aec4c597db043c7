#pragma once

#include <QColor>
#include <QString>

// What the Markdown parser writes into the rich-text fragments of its blocks: the looks
// that cannot be set on a whole text item (inline code, links, strong text).
struct MarkdownInlineStyle {
    QString monospaceFamily = QStringLiteral("monospace");
    int inlineCodePixelSize = 0; // 0: the size of the surrounding text
    QColor inlineCodeColor;      // invalid: the colour of the surrounding text
    QColor inlineCodeBackground; // invalid: none
    QColor linkColor = QColor(0x2f, 0x6f, 0xde);
    bool linkUnderline = true;
    int strongWeight = 700; // CSS weight

    bool operator==(const MarkdownInlineStyle &o) const
    {
        return monospaceFamily == o.monospaceFamily &&
               inlineCodePixelSize == o.inlineCodePixelSize &&
               inlineCodeColor == o.inlineCodeColor &&
               inlineCodeBackground == o.inlineCodeBackground && linkColor == o.linkColor &&
               linkUnderline == o.linkUnderline && strongWeight == o.strongWeight;
    }
    bool operator!=(const MarkdownInlineStyle &o) const { return !(*this == o); }
};
