#pragma once

#include "markdown/MarkdownBlock.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <memory>
#include <optional>

struct cmark_node;
class MarkdownBlockWriter;

// Where a long paragraph, quote, list or table is cut into pieces that are parsed alone, and
// the writing of those pieces: only where the pieces read as the whole does (see the list of
// cuts in MarkdownParser.h). The finders of places (judgeable, mayChangeLinesBefore,
// leavesNothingOpen, ContainerCuts, the growth of a piece that finds none) live in the source;
// what MarkdownParser's incremental parse needs of them is here.
class MarkdownPieceCuts {
public:
    MarkdownPieceCuts() = delete;

    struct NodeDeleter {
        void operator()(cmark_node *n) const;
    };

    // Where two pieces of a block meet: how many of the containers open at the cut (the block
    // itself the first, each the last of its parent in the piece before and the first in the
    // piece after) go on from the one into the other, and which of those are lists loose in the
    // parse of the whole (a bit per level).
    struct Seam {
        int shared = 0;
        quint64 looseLists = 0;
        // The number of the first item of each numbered list that goes on, by level (0 where
        // none; the block itself is numbered by its pieces' count).
        QList<int> numbers = {};
    };

    // A place to cut a long block: where in the text, and the line that begins there (counted as
    // the parse of the whole block counts its lines).
    struct Cut {
        qsizetype at = 0;
        int line = 0;
        bool inParagraph = false; // a quote's paragraph goes on after it
        // Lines put in front of the piece that opens it: the list items it goes on in, each as its
        // marker alone (see ContainerCuts::leadOf), and how many items they open; or, for a piece
        // that begins inside a quoted line, a quote mark per quote, no items.
        QByteArray lead = {};
        int leadItems = 0;
        Seam seam = {}; // the containers that go on across it
    };

    // Where the last piece of a block written in pieces begins: in the text (bytes) and among the
    // blocks, and the number of its first item when it is part of an ordered list. A piece of a
    // table's rows reads as rows only behind the table's header and delimiter rows: its `lead`, and
    // where the table begins.
    struct LastPiece {
        qsizetype start = 0;
        qsizetype block = 0;
        int number = 0;
        QByteArray lead;
        qsizetype tableOffset = -1;
        int leadItems = 0; // list items the lead opens (see Cut)
    };

    // The text parsed by cmark-gfm with the extensions the blocks are written with.
    static std::unique_ptr<cmark_node, NodeDeleter> parseDocument(const char *data, qsizetype size);
    // Byte offset of the start of the 1-based `line` (cmark counts LF, CR LF and CR as ends).
    static qsizetype offsetOfLine(const QByteArray &text, qsizetype from, int line);
    static bool isTable(cmark_node *node);
    // How long the pieces of a long paragraph, quote, list or table may be: a list or table is a
    // view per item or cell, so its pieces are short.
    static qsizetype pieceLengthOf(cmark_node *node);

    // An ordered list's items numbered from `first` on, but those a lead opened (numbered in the
    // piece before); how many were numbered.
    static int numberFrom(MarkdownBlock &list, int first);
    // The numbered lists that go on across `seam`, down the first children from `first` (the
    // piece's block), numbered from their numbers in the whole.
    static void renumber(cmark_node *first, const Seam &seam);
    // Makes a list and its items loose.
    static void loosen(MarkdownBlock &list);
    // A list cut in pieces, at any depth, is loose in every piece when it is in any or in the
    // parse of the whole at a seam. `seams` holds the seam after each block (`shared` 0 where
    // the next block does not go on with it); blocks from `from` on are new, those before agree
    // already. `lastWhole`, when not null, is the last block as its whole lines read (the
    // unfinished last line of a text may look like a block it is not): what loosens the blocks
    // before it. Returns the first block made loose before `from`, else `from`.
    static qsizetype spreadLooseness(QList<MarkdownBlock> &blocks, const QList<Seam> &seams,
                                     qsizetype from, const MarkdownBlock *lastWhole = nullptr);
    // The items a piece's lead opened, the first of each list down from `list`, go on from the
    // piece before: no marker of their own. Those past the depth bound are text already.
    static void markLeadItems(MarkdownBlock &list, int items);

    // Writes the paragraph, quote or list `node` that `text` holds from `from` (the place, its
    // line and its lead) to `to` (bytes) in pieces, each parsed alone, adding the bytes parsed to
    // `fed`; nothing when it has no place to cut. An ordered list's items are numbered from
    // `firstNumber` on, or from its own start when that is 0. `grown` is where the piece begins
    // that found no place near its length and grows (see pieceEnd). The seam after each piece but
    // the last goes in `seams`, at the index of the piece's block in `out`.
    static std::optional<LastPiece> writePieces(MarkdownBlockWriter &writer, const QByteArray &text,
                                                cmark_node *node, Cut from, qsizetype to,
                                                int firstNumber, QList<MarkdownBlock> &out,
                                                QList<Seam> &seams, qsizetype &fed,
                                                qsizetype &grown);
    // Writes the table `text` holds from `from` to `to` (bytes) in pieces of its rows, each
    // parsed behind the table's header and delimiter rows, those after the first without the
    // header row and marked `goesOnFromPieceBefore`; nothing when it has no place to cut or a
    // piece does not read as the rows it holds. `tableOffset` is where the table began when
    // `text` goes on with a table cut before it (its header row then dropped from the first piece
    // too), else -1; `shift` turns places in `text` into places in the whole text.
    static std::optional<LastPiece> writeTablePieces(MarkdownBlockWriter &writer,
                                                     const QByteArray &text, qsizetype from,
                                                     qsizetype to, qsizetype tableOffset,
                                                     qsizetype shift, QList<MarkdownBlock> &out,
                                                     qsizetype &fed);
};
