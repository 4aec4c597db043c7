#pragma once

#include "markdown/MarkdownBlock.h"
#include "markdown/MarkdownInlineStyle.h"

#include <QList>
#include <QString>
#include <QStringList>

struct cmark_node;

// Writes the blocks of a cmark-gfm tree as MarkdownBlocks: inline content as rich text in the
// inline style, images as blocks of their own where a paragraph holds them, and structure
// nested deeper than MarkdownParser::maxNestingDepth as its plain text.
class MarkdownBlockWriter {
public:
    explicit MarkdownBlockWriter(const MarkdownInlineStyle &style) : m_style(style) {}

    // `depth` counts the containers (quotes, lists, list items) around the node.
    void block(cmark_node *node, QList<MarkdownBlock> &out, int listDepth, int depth = 0);

private:
    using Block = MarkdownBlock;

    struct Inline {
        bool split = false; // images become blocks of their own
        QString html;
        QString plain;
        QStringList opened; // opening tags still open, outermost first
        QStringList closing;
        QString link; // the allowed address of the enclosing link
        QList<Block> *out = nullptr;
        Block::Kind textKind = Block::Kind::Paragraph;
    };

    void inlines(cmark_node *parent, Inline &in, int depth = 0);
    void nested(cmark_node *node, Inline &in, int depth);
    void open(Inline &in, const QString &tag, const QString &close);
    void close(Inline &in);
    void flushText(Inline &in);
    void image(cmark_node *node, Inline &in);
    QString childrenPlain(cmark_node *node);

    void paragraph(cmark_node *node, QList<Block> &out);
    void list(cmark_node *node, QList<Block> &out, int listDepth, int depth);
    void flatBlock(cmark_node *node, QList<Block> &out);
    static void preformatted(const QString &text, QList<Block> &out);
    void table(cmark_node *node, QList<Block> &out);
    Block inlineBlock(Block::Kind kind, cmark_node *node);

    QString codeSpan(const QString &code) const;

    const MarkdownInlineStyle &m_style;
};
