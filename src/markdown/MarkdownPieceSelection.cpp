/*
 * Holds one text selection that runs over several text items, each showing a piece of the same
 * paragraph. A press, double click or select-all finds the run of rows through chainOf() and
 * stores it in m_chain; the anchor and active places are then read against that run. select()
 * stores both places and lets show() give each made item its share, while selectedText() builds
 * the copied string from the same places. A chain whose first row is negative means there is no
 * selection, so m_chain has to be set before places are used and reset after the items are
 * deselected.
 */
#include "markdown/MarkdownPieceSelection.h"

#include "markdown/MarkdownColumn.h"
#include "markdown/MarkdownParser.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QStyleHints>
#include <QTextDocument>

#include <climits>

namespace {

using Kind = MarkdownBlock::Kind;

// The paragraph a block begins or ends with, through quotes.
const MarkdownBlock &leafOf(const MarkdownBlock &block, bool last)
{
    // An empty quote, or one nested past the limit, ends the walk early, so the result can still
    // be a quote; callers that need a paragraph check its kind.
    const MarkdownBlock *b = &block;
    for (int depth = 0; b->kind == Kind::Quote && !b->children.isEmpty() &&
                        depth <= MarkdownParser::maxNestingDepth;
         ++depth)
        b = last ? &b->children.constLast() : &b->children.constFirst();
    return *b;
}

// A paragraph, or a quote that holds nothing but one (in quotes): a paragraph's piece may go on
// through it.
bool isOneParagraph(const MarkdownBlock &block)
{
    // Fails as soon as a quote on the way holds two or more children, or none. chainOf() uses this
    // to know that a paragraph cannot pass beyond such a piece.
    const MarkdownBlock *b = &block;
    for (int depth = 0; b->kind == Kind::Quote && b->children.size() == 1 &&
                        depth <= MarkdownParser::maxNestingDepth;
         ++depth)
        b = &b->children.constFirst();
    return b->kind == Kind::Paragraph;
}

bool isWordCharacter(QChar c)
{
    // Marks count so that a letter followed by a combining accent stays within one word.
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

QTextDocument *documentOf(QQuickItem *text)
{
    // The property is looked up by name, so an item without a textDocument yields null.
    // mouseEvent() uses that to tell text items from others.
    auto *quick = text ? text->property("textDocument").value<QQuickTextDocument *>() : nullptr;
    return quick ? quick->textDocument() : nullptr;
}

int lengthOf(QQuickItem *text)
{
    return text->property("length").toInt();
}

int positionIn(QQuickItem *text, QPointF scenePoint)
{
    // positionAt works in the item's own coordinates; if the call cannot be made, the position
    // stays 0.
    const QPointF at = text->mapFromScene(scenePoint);
    int position = 0;
    QMetaObject::invokeMethod(text, "positionAt", Q_RETURN_ARG(int, position), Q_ARG(qreal, at.x()),
                              Q_ARG(qreal, at.y()));
    return position;
}

} // namespace

MarkdownPieceSelection::MarkdownPieceSelection(MarkdownColumn *column)
    : QObject(column), m_column(column)
{}

const QList<MarkdownBlock> &MarkdownPieceSelection::blocks() const
{
    // Gives the returned reference something lasting to refer to while the column has no model.
    static const QList<MarkdownBlock> none;
    return m_column->blocks() ? m_column->blocks()->blocks() : none;
}

bool MarkdownPieceSelection::joinsNext(int row) const
{
    // As the column lays the next piece out on this one's last line.
    const QList<MarkdownBlock> &all = blocks();
    // chainOf() asks about row -1 when its upward walk reaches the top, and about the last row
    // when going down; neither has a next piece to join.
    if (row < 0 || row + 1 >= all.size())
        return false;
    const MarkdownBlock &piece = all.at(row);
    const MarkdownBlock &last = leafOf(piece, true);
    // Both flags are needed for a quote: the quote may go on in the next piece while its last
    // paragraph ends here. For a plain paragraph the leaf is the piece itself.
    return piece.goesOnInNextPiece && all.at(row + 1).kind == piece.kind &&
           (piece.kind == Kind::Paragraph || piece.kind == Kind::Quote) &&
           last.kind == Kind::Paragraph && last.goesOnInNextPiece;
}

MarkdownPieceSelection::Chain MarkdownPieceSelection::chainOf(int row, QQuickItem *text) const
{
    const QList<MarkdownBlock> &all = blocks();
    QQuickItem *item = m_column->itemAt(row);
    // The empty chain has first equal to last, which callers treat like a paragraph that was not
    // cut.
    if (!item || !text || row >= all.size())
        return {};
    const bool paragraph = all.at(row).kind == Kind::Paragraph;
    // In a quote, its first paragraph alone can come from the piece above and its last alone can
    // go on below. A paragraph between them is neither edge and gets the chain {row, row}.
    const bool firstEdge =
        paragraph ? text == item : text == MarkdownColumn::edgeParagraph(item, false);
    const bool lastEdge =
        paragraph ? text == item : text == MarkdownColumn::edgeParagraph(item, true);
    Chain chain{row, row};
    if (firstEdge) {
        // The piece that stops the walk still belongs to the chain, by its last paragraph. If row
        // 4 is a quote of two paragraphs and rows 5 and 6 hold one each, starting at row 6 takes
        // in 5, then 4, and stops: the chain is 4 to 6.
        while (joinsNext(chain.first - 1)) {
            --chain.first;
            if (!isOneParagraph(all.at(chain.first)))
                break;
        }
    }
    if (lastEdge) {
        // The mirror of the walk up: a piece with further paragraphs is taken in by its first one
        // and ends the chain.
        while (joinsNext(chain.last)) {
            ++chain.last;
            if (!isOneParagraph(all.at(chain.last)))
                break;
        }
    }
    return chain;
}

QQuickItem *MarkdownPieceSelection::textOf(int row) const
{
    QQuickItem *item = m_chain.contains(row) ? m_column->itemAt(row) : nullptr;
    if (!item || row >= blocks().size())
        return nullptr;
    // In a quote the right paragraph depends on the row's place in the chain: the last one in the
    // first row, the first one in later rows. Rows in between hold a single paragraph, so both
    // edges are the same there.
    if (blocks().at(row).kind == Kind::Paragraph)
        return item;
    // The chain begins with the last paragraph of its first piece.
    return MarkdownColumn::edgeParagraph(item, row == m_chain.first);
}

QString MarkdownPieceSelection::plainOf(int row) const
{
    if (QTextDocument *document = documentOf(textOf(row)))
        return document->toPlainText();
    // Without an item the block's text stands in, so words and copied text can reach into rows
    // that are not made.
    if (!m_chain.contains(row) || row >= blocks().size())
        return {};
    return leafOf(blocks().at(row), row == m_chain.first).plainText;
}

MarkdownPieceSelection::Place MarkdownPieceSelection::placeAt(QPointF scenePoint) const
{
    // The text under the point (a later piece over the line it shares with the one before,
    // but for the indent it lets through), else the nearest above or below it.
    QQuickItem *best = nullptr;
    // Each candidate is measured by vertical distance alone. With the point 5 below row 3's text
    // and 12 above row 4's, row 3 is kept, and the position is then looked up in its item.
    int bestRow = -1;
    qreal bestDistance = qInf();
    for (int row = m_chain.first; row <= m_chain.last; ++row) {
        QQuickItem *text = textOf(row);
        if (!text || !text->isVisible())
            continue;
        const QPointF at = text->mapFromScene(scenePoint);
        const qreal distance = at.y() < 0                ? -at.y()
                               : at.y() > text->height() ? at.y() - text->height()
                                                         : 0;
        // A text that contains the point scores -1, which no mere distance can beat, yet a later
        // text that also contains it still replaces it.
        if (text->contains(at) || distance < bestDistance) {
            best = text;
            bestRow = row;
            bestDistance = text->contains(at) ? -1 : distance;
        }
    }
    // With no visible text item in the chain, the moving end stays where it was.
    if (!best)
        return m_active;
    return {bestRow, positionIn(best, scenePoint)};
}

std::pair<MarkdownPieceSelection::Place, MarkdownPieceSelection::Place>
MarkdownPieceSelection::wordAt(Place place) const
{
    const QList<MarkdownBlock> &all = blocks();
    QString text = plainOf(place.row);
    int at = std::clamp(place.position, 0, int(text.size()));
    // Both ends start at the place and move apart. With the pieces "the inter" and "nal part" cut
    // inside the word, position 6 of the first runs forward to its end at 9, then to 3 in the
    // second, and back to 4: the range is {0, 4} to {1, 3}.
    Place from{place.row, at}, to{place.row, at};
    // Forward, into the next piece while the word reaches a cut inside it.
    for (int end = at;;) {
        while (end < text.size() && isWordCharacter(text.at(end)))
            ++end;
        to.position = end;
        // The word ends here if a non-word character follows, if the chain has no further row, or
        // if the cut fell between words.
        if (end < text.size() || to.row >= m_chain.last || !all.at(to.row).cutInWord)
            break;
        text = plainOf(++to.row);
        end = 0;
    }
    // The forward walk may have left another row's text here, so the starting row's is read again.
    text = plainOf(place.row);
    for (int start = at;;) {
        while (start > 0 && isWordCharacter(text.at(start - 1)))
            --start;
        from.position = start;
        // cutInWord belongs to the piece before the cut, so going back asks the previous row.
        if (start > 0 || from.row <= m_chain.first || !all.at(from.row - 1).cutInWord)
            break;
        text = plainOf(--from.row);
        start = int(text.size());
    }
    // Not on a word: the character there.
    if (from.row == to.row && from.position == to.position && to.position < plainOf(to.row).size())
        ++to.position;
    return {from, to};
}

void MarkdownPieceSelection::select(Place anchor, Place active)
{
    m_anchor = anchor;
    m_active = active;
    // Rows outside the new range are visited too, since they may still show a share of the
    // previous one.
    for (int row = m_chain.first; row <= m_chain.last; ++row)
        show(row);
}

void MarkdownPieceSelection::show(int row) const
{
    QQuickItem *text = textOf(row);
    if (!text)
        return;
    // Position -1 stands for the end of the text, so it must sort after every real position in its
    // row.
    const auto key = [](Place p) {
        return std::pair(p.row, p.position < 0 ? INT_MAX : p.position);
    };
    const bool ordered = key(m_anchor) <= key(m_active);
    const Place low = ordered ? m_anchor : m_active;
    const Place high = ordered ? m_active : m_anchor;
    const int length = lengthOf(text);
    int from = 0, to = 0;
    // Rows outside the range keep 0 to 0 and are deselected. From {2, 4} to {4, 3}, row 2 shows 4
    // to its end, row 3 everything and row 4 the characters before 3; dragging the other way gives
    // the same.
    if (row >= low.row && row <= high.row) {
        from = row == low.row && low.position >= 0 ? qMin(low.position, length) : 0;
        to = row == high.row && high.position >= 0 ? qMin(high.position, length) : length;
        if (row == low.row && low.position < 0)
            from = length;
    }
    if (from < to)
        QMetaObject::invokeMethod(text, "select", Q_ARG(int, from), Q_ARG(int, to));
    else
        QMetaObject::invokeMethod(text, "deselect");
}

void MarkdownPieceSelection::rowMade(int row)
{
    // The empty chain runs from -1 to -1, so without a selection no row from 0 up matches.
    if (m_chain.contains(row))
        show(row);
}

void MarkdownPieceSelection::clear()
{
    if (m_chain.first < 0)
        return;
    // Two equal places make an empty range, which show() turns into a deselect for each made item.
    m_anchor = m_active = {m_chain.first, 0};
    for (int row = m_chain.first; row <= m_chain.last; ++row)
        show(row);
    // Reset after the loop, because textOf() returns null for rows outside the chain and the items
    // would keep their highlight.
    m_chain = {};
    m_dragging = false;
}

QString MarkdownPieceSelection::selectedText() const
{
    if (m_chain.first < 0)
        return {};
    const auto key = [](Place p) {
        return std::pair(p.row, p.position < 0 ? INT_MAX : p.position);
    };
    const bool ordered = key(m_anchor) <= key(m_active);
    const Place low = ordered ? m_anchor : m_active;
    const Place high = ordered ? m_active : m_anchor;
    QString text;
    for (int row = low.row; row <= high.row && row <= m_chain.last; ++row) {
        const QString piece = plainOf(row);
        const int from = row == low.row ? (low.position < 0 ? int(piece.size()) : low.position) : 0;
        const int to = row == high.row && high.position >= 0 ? high.position : int(piece.size());
        // "see the" and "next" join as "see the next", while "inter" and "nal", cut inside a word,
        // join as "internal".
        if (row > low.row && !blocks().at(row - 1).cutInWord)
            text += QLatin1Char(' '); // where it was cut: a soft break or a space
        // mid() reads a length of -1 as everything to the end, so an inverted range is held at 0.
        text += QStringView(piece).mid(from, qMax(0, to - from));
    }
    return text;
}

bool MarkdownPieceSelection::selectAllAround(QQuickItem *text)
{
    const int row = m_column->rowHolding(text);
    const Chain chain = row >= 0 ? chainOf(row, text) : Chain{};
    // Not taken: an uncut paragraph is left to its own text item.
    if (chain.first == chain.last)
        return false;
    // Another chain has to be cleared while m_chain still names its rows, or their items would
    // stay selected.
    if (m_chain.first >= 0 && (m_chain.first != chain.first || m_chain.last != chain.last))
        clear();
    m_chain = chain;
    // The end is given as -1 because the last row may not be made yet and its length is not known
    // here.
    select({chain.first, 0}, {chain.last, -1});
    return true;
}

void MarkdownPieceSelection::watchText(QQuickItem *text)
{
    if (text == m_pressed)
        return;
    // One item is watched at a time. The old one is disconnected so that its loss of focus does
    // not clear the selection being started in the new one.
    if (m_pressed) {
        m_pressed->removeEventFilter(this);
        disconnect(m_pressed, &QQuickItem::activeFocusChanged, this, nullptr);
    }
    m_pressed = text;
    text->installEventFilter(this);
    connect(text, &QQuickItem::activeFocusChanged, this, &MarkdownPieceSelection::textFocusChanged);
}

void MarkdownPieceSelection::textFocusChanged()
{
    // Like a text item's own, the selection goes with the keyboard focus.
    if (m_pressed && !m_pressed->hasActiveFocus())
        clear();
}

bool MarkdownPieceSelection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pressed || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->matches(QKeySequence::SelectAll))
        return selectAllAround(m_pressed);
    // A selection within one row is left to the text item's own copy. Across rows the key is
    // taken, so the item does not also copy just its share.
    if (key->matches(QKeySequence::Copy) && m_chain.first >= 0 && m_anchor.row != m_active.row) {
        QGuiApplication::clipboard()->setText(selectedText());
        return true;
    }
    return false;
}

bool MarkdownPieceSelection::mouseEvent(QQuickItem *target, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Gives the target's row and chain; the chain is empty for a target outside the rows, without
    // a text document, or with mouse selection turned off.
    const auto chainAt = [&](int &row) {
        row = m_column->rowHolding(target);
        return row >= 0 && documentOf(target) && target->property("selectByMouse").toBool()
                   ? chainOf(row, target)
                   : Chain{};
    };
    switch (type) {
    case QEvent::MouseButtonPress: {
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QStyleHints *hints = QGuiApplication::styleHints();
        // A third click counts if this press comes soon enough after the double click and close
        // enough to where it was.
        const bool triple =
            m_doubleClicked &&
            mouse->timestamp() - m_doubleClickTime < ulong(hints->mouseDoubleClickInterval()) &&
            (mouse->scenePosition() - m_doubleClickPoint).manhattanLength() <
                hints->startDragDistance();
        // Both flags are spent by this press, so a fourth click does not count as another triple.
        m_doubleClicked = false;
        m_tripled = false;
        int row = -1;
        const Chain chain = chainAt(row);
        if (triple && chain.first != chain.last) {
            m_dragging = false;
            m_tripled = true;
            return selectAllAround(target);
        }
        clear(); // a new press: what was selected goes
        if (chain.first == chain.last)
            return false;
        m_chain = chain;
        watchText(target);
        // Taken after clear(), which resets the places and the chain.
        m_anchor = m_active = {row, positionIn(target, mouse->scenePosition())};
        m_dragging = true;
        // A drag selects rather than scrolling the view the text is in.
        target->setKeepMouseGrab(true);
        // The press is not taken, so the text item still handles it as usual.
        return false;
    }
    case QEvent::MouseMove:
        // A drag counts only while the left button is held and a press in a cut paragraph began
        // it.
        if (!m_dragging || !(mouse->buttons() & Qt::LeftButton))
            return false;
        select(m_anchor, placeAt(mouse->scenePosition()));
        return true;
    case QEvent::MouseButtonRelease:
        // m_pressed may have become null if its item was destroyed during the drag.
        if (m_dragging && m_pressed)
            m_pressed->setKeepMouseGrab(false);
        m_dragging = false;
        return false;
    case QEvent::MouseButtonDblClick: {
        // The press of a triple click may come as a double click too: it stays a triple click.
        if (m_tripled)
            return true;
        int row = -1;
        const Chain chain = chainAt(row);
        if (chain.first == chain.last)
            return false;
        m_chain = chain;
        watchText(target);
        const auto [from, to] = wordAt({row, positionIn(target, mouse->scenePosition())});
        select(from, to);
        // Moves that follow the double click must not drag from its word.
        m_dragging = false;
        m_doubleClicked = true;
        m_doubleClickTime = mouse->timestamp();
        m_doubleClickPoint = mouse->scenePosition();
        return true;
    }
    default:
        return false;
    }
}
