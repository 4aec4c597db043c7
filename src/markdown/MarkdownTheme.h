#pragma once

#include "markdown/MarkdownInlineStyle.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QQmlComponent>
#include <QtQml/qqmlregistration.h>

// How MarkdownView draws a text: fonts, colours, spacing and the code-block component.
// Sizes are in pixels. MarkdownThemes.defaultTheme is the chat's; other screens make
// their own (MarkdownTheme { ... } in QML) and pass it to their MarkdownView.
//
// codeBlockComponent, when set, replaces the built-in code block. Its item gets the
// properties `language` (string, the fence's first word, empty when none), `code`
// (string, without the final line feed) and `theme` (this theme) when it has them,
// and is given the width of the text column; its height is its own.
class MarkdownTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Body text
    Q_PROPERTY(QFont font MEMBER m_font NOTIFY changed)
    Q_PROPERTY(qreal pixelSize READ pixelSize NOTIFY changed) // of `font`, also when set in points
    Q_PROPERTY(QString monospaceFamily MEMBER m_monospaceFamily NOTIFY changed)
    Q_PROPERTY(QColor textColor MEMBER m_textColor NOTIFY changed)
    Q_PROPERTY(QColor secondaryTextColor MEMBER m_secondaryTextColor NOTIFY changed)
    Q_PROPERTY(QColor linkColor MEMBER m_linkColor NOTIFY changed)
    Q_PROPERTY(bool linkUnderline MEMBER m_linkUnderline NOTIFY changed)
    Q_PROPERTY(int strongWeight MEMBER m_strongWeight NOTIFY changed)
    Q_PROPERTY(QColor selectionColor MEMBER m_selectionColor NOTIFY changed)
    Q_PROPERTY(QColor selectedTextColor MEMBER m_selectedTextColor NOTIFY changed)
    // Inline code: size relative to the surrounding text
    Q_PROPERTY(qreal inlineCodeScale MEMBER m_inlineCodeScale NOTIFY changed)
    Q_PROPERTY(QColor inlineCodeColor MEMBER m_inlineCodeColor NOTIFY changed)
    Q_PROPERTY(QColor inlineCodeBackground MEMBER m_inlineCodeBackground NOTIFY changed)
    // Headings: sizes relative to the body text for levels 1 to 6
    Q_PROPERTY(QList<qreal> headingScales MEMBER m_headingScales NOTIFY changed)
    Q_PROPERTY(int headingWeight MEMBER m_headingWeight NOTIFY changed)
    Q_PROPERTY(QColor headingColor MEMBER m_headingColor NOTIFY changed)
    // Code blocks
    Q_PROPERTY(QQmlComponent *codeBlockComponent MEMBER m_codeBlockComponent NOTIFY changed)
    Q_PROPERTY(qreal codeBlockFontScale MEMBER m_codeBlockFontScale NOTIFY changed)
    Q_PROPERTY(QColor codeBlockTextColor MEMBER m_codeBlockTextColor NOTIFY changed)
    Q_PROPERTY(QColor codeBlockBackground MEMBER m_codeBlockBackground NOTIFY changed)
    Q_PROPERTY(QColor codeBlockBorderColor MEMBER m_codeBlockBorderColor NOTIFY changed)
    Q_PROPERTY(QColor codeBlockLabelColor MEMBER m_codeBlockLabelColor NOTIFY changed)
    Q_PROPERTY(qreal codeBlockRadius MEMBER m_codeBlockRadius NOTIFY changed)
    Q_PROPERTY(qreal codeBlockPadding MEMBER m_codeBlockPadding NOTIFY changed)
    Q_PROPERTY(
        qreal codeBlockMargin MEMBER m_codeBlockMargin NOTIFY changed) // extra, above and below
    // Layout
    Q_PROPERTY(qreal blockSpacing MEMBER m_blockSpacing NOTIFY changed)
    Q_PROPERTY(qreal tightSpacing MEMBER m_tightSpacing NOTIFY changed) // inside tight lists
    Q_PROPERTY(qreal listIndent MEMBER m_listIndent NOTIFY changed)
    Q_PROPERTY(qreal quoteIndent MEMBER m_quoteIndent NOTIFY changed)
    Q_PROPERTY(qreal quoteBarWidth MEMBER m_quoteBarWidth NOTIFY changed)
    Q_PROPERTY(QColor quoteBarColor MEMBER m_quoteBarColor NOTIFY changed)
    Q_PROPERTY(QColor thematicBreakColor MEMBER m_thematicBreakColor NOTIFY changed)
    // Tables
    Q_PROPERTY(QColor tableBorderColor MEMBER m_tableBorderColor NOTIFY changed)
    Q_PROPERTY(QColor tableHeaderBackground MEMBER m_tableHeaderBackground NOTIFY changed)
    Q_PROPERTY(qreal tableCellPadding MEMBER m_tableCellPadding NOTIFY changed)
    Q_PROPERTY(qreal tableMaxColumnWidth MEMBER m_tableMaxColumnWidth NOTIFY changed)
    // Images
    Q_PROPERTY(QColor imagePlaceholderColor MEMBER m_imagePlaceholderColor NOTIFY changed)
    Q_PROPERTY(qreal imageMaxHeight MEMBER m_imageMaxHeight NOTIFY changed)

public:
    explicit MarkdownTheme(QObject *parent = nullptr);

    // Body text size in pixels, also when the font was given in points.
    qreal pixelSize() const;
    qreal blockSpacing() const { return m_blockSpacing; }
    qreal tightSpacing() const { return m_tightSpacing; }
    // The body font at `scale` times its size and with `weight` (-1 keeps the body's): one
    // value, so that a text item lays its text out once for it, not once per font part.
    Q_INVOKABLE QFont textFont(qreal scale, int weight) const;
    // What the parser writes into rich text for this theme.
    MarkdownInlineStyle inlineStyle() const;

signals:
    void changed();

private:
    QFont m_font;
    QString m_monospaceFamily;
    QColor m_textColor{0x1f, 0x23, 0x28};
    QColor m_secondaryTextColor{0x59, 0x63, 0x6e};
    QColor m_linkColor{0x09, 0x69, 0xda};
    bool m_linkUnderline = true;
    int m_strongWeight = 700;
    QColor m_selectionColor{0xb6, 0xd7, 0xff};
    QColor m_selectedTextColor{0x1f, 0x23, 0x28};
    qreal m_inlineCodeScale = 0.88;
    QColor m_inlineCodeColor{0x1f, 0x23, 0x28};
    QColor m_inlineCodeBackground{0xef, 0xf1, 0xf3};
    QList<qreal> m_headingScales{1.6, 1.4, 1.2, 1.05, 1.0, 0.9};
    int m_headingWeight = 600;
    QColor m_headingColor{0x1f, 0x23, 0x28};
    QQmlComponent *m_codeBlockComponent = nullptr;
    qreal m_codeBlockFontScale = 0.9;
    QColor m_codeBlockTextColor{0x1f, 0x23, 0x28};
    QColor m_codeBlockBackground{0xf6, 0xf8, 0xfa};
    QColor m_codeBlockBorderColor{0xd1, 0xd9, 0xe0};
    QColor m_codeBlockLabelColor{0x59, 0x63, 0x6e};
    qreal m_codeBlockRadius = 8;
    qreal m_codeBlockPadding = 12;
    qreal m_codeBlockMargin = 0;
    qreal m_blockSpacing = 12;
    qreal m_tightSpacing = 4;
    qreal m_listIndent = 24;
    qreal m_quoteIndent = 12;
    qreal m_quoteBarWidth = 3;
    QColor m_quoteBarColor{0xd1, 0xd9, 0xe0};
    QColor m_thematicBreakColor{0xd1, 0xd9, 0xe0};
    QColor m_tableBorderColor{0xd1, 0xd9, 0xe0};
    QColor m_tableHeaderBackground{0xf6, 0xf8, 0xfa};
    qreal m_tableCellPadding = 8;
    qreal m_tableMaxColumnWidth = 320;
    QColor m_imagePlaceholderColor{0xea, 0xee, 0xf2};
    qreal m_imageMaxHeight = 360;
};
