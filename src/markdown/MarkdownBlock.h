#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One block of a rendered Markdown text. Leaf blocks carry their inline content as a
// small rich-text fragment (escaped, with only the tags the renderer itself writes);
// containers (quotes, lists, list items, tables, table rows) carry their children.
struct MarkdownBlock {
    enum class Kind {
        Paragraph,
        Heading,
        CodeBlock,
        Quote,
        List,
        ListItem,
        Table,
        TableRow,
        TableCell,
        ThematicBreak,
        Image,
    };
    enum class Task {
        None,
        Open,
        Done
    };
    enum class Alignment {
        Default,
        Left,
        Center,
        Right
    };

    Kind kind = Kind::Paragraph;
    QString html;      // inline rich text: Paragraph, Heading, TableCell, and a ListItem
                       // that holds one paragraph (its text, also kept as its child)
    QString plainText; // the same without markup; the code of a CodeBlock; an image's text
    int level = 0;     // heading level 1-6; nesting depth of a List or ListItem
    QString language;  // first word of a code fence's info text
    bool ordered = false;
    bool tight = false; // List and ListItem: no spacing between paragraphs
    QString marker;     // ListItem: "•", "3." …
    Task task = Task::None;
    Alignment alignment = Alignment::Default; // TableCell
    bool header = false;                      // TableRow, TableCell
    int columns = 0;                          // Table
    qsizetype lineCount = 0;                  // CodeBlock (counted as its code streams in)
    QString imageUrl;                         // Image: an allowed http(s) address
    QString linkUrl;                          // Image inside an allowed link
    QList<MarkdownBlock> children;
    // A piece of a long paragraph, quote, list or table that the next block goes on with (the
    // space between them is that within the block where it was cut: none inside a paragraph or
    // between table rows, an item's between list items). Also the last paragraph of a quote's
    // piece when the next piece goes on with that paragraph.
    bool goesOnInNextPiece = false;
    // A piece of a paragraph that goes on in the next, cut inside a word: no space between them.
    bool cutInWord = false;
    // The other way: a piece of a long table that goes on from the block before it (it has no
    // header row), or a list item a piece's lead opened, going on from the piece before (it has
    // no marker).
    bool goesOnFromPieceBefore = false;
    // Pieces of a long table: where the table begins in the text, the same for all its pieces.
    qsizetype tableOffset = -1;

    bool isContainer() const
    {
        return kind == Kind::Quote || kind == Kind::List || kind == Kind::ListItem ||
               kind == Kind::Table || kind == Kind::TableRow;
    }
    // This block and every block within it.
    int blockCount() const
    {
        int count = 1;
        for (const MarkdownBlock &child : children)
            count += child.blockCount();
        return count;
    }
    // Equal apart from the children (what a view draws for the block itself).
    bool sameOwnContent(const MarkdownBlock &o) const
    {
        return kind == o.kind && html == o.html && plainText == o.plainText && level == o.level &&
               language == o.language && ordered == o.ordered && tight == o.tight &&
               marker == o.marker && task == o.task && alignment == o.alignment &&
               header == o.header && columns == o.columns && lineCount == o.lineCount &&
               imageUrl == o.imageUrl && linkUrl == o.linkUrl &&
               goesOnInNextPiece == o.goesOnInNextPiece && cutInWord == o.cutInWord &&
               goesOnFromPieceBefore == o.goesOnFromPieceBefore && tableOffset == o.tableOffset;
    }
    bool operator==(const MarkdownBlock &o) const
    {
        return sameOwnContent(o) && children == o.children;
    }
    bool operator!=(const MarkdownBlock &o) const { return !(*this == o); }
};

Q_DECLARE_TYPEINFO(MarkdownBlock, Q_RELOCATABLE_TYPE);
