#include "MarkdownCodePlacement.h"

#include "markdown/FrameSource.h"
#include "markdown/MarkdownCodePieces.h"

#include <QQuickItem>

#include <algorithm>

MarkdownCodePlacement::MarkdownCodePlacement(const MarkdownCodePieces &pieces) : m_pieces(pieces) {}

void MarkdownCodePlacement::piecesChanged(int first, int count)
{
    const int oldCount = int(m_placed.size());
    m_placed.resize(count);
    for (int piece = std::max(0, first); piece < count; ++piece)
        m_placed[piece].lines = 0; // counted again when asked
    if (first < count || count != oldCount)
        placeFrom(std::min({first, oldCount, count}));
    if (count != oldCount)
        updateContentWidth();
}

void MarkdownCodePlacement::clear(int count)
{
    m_placed = QList<Placed>(count);
    placeFrom(0);
    updateContentWidth();
}

void MarkdownCodePlacement::setComplete(bool complete)
{
    m_complete = complete;
    if (complete)
        addRowsNearSight();
}

bool MarkdownCodePlacement::isOfLongLine(int piece) const
{
    const auto &pieces = m_pieces.pieces();
    return pieces.at(piece).goesOn || (piece > 0 && pieces.at(piece - 1).goesOn);
}

void MarkdownCodePlacement::placeItem(int piece, QQuickItem *item)
{
    if (piece < 0 || piece >= m_placed.size() || !item)
        return;
    m_placed[piece].item = item;
    if (m_viewHeight < 0)
        m_placed[piece].filled = true; // it got its text
    const QPointer<QQuickItem> placed(item);
    const auto follow = [this, piece, placed] {
        if (piece >= m_placed.size() || m_placed.at(piece).item != placed || !placed)
            return; // no longer that piece's item
        const bool newLineHeight = learnLineHeight(piece);
        const qreal height = heightOf(piece);
        if (height == m_placed.at(piece).height && !newLineHeight)
            return;
        m_placed[piece].height = height;
        // Every piece without its text stands in by the line height, those above too.
        placeFrom(newLineHeight ? 0 : piece);
    };
    connect(item, &QQuickItem::heightChanged, this, follow);
    // An empty piece's line height is known once its item has laid out its font.
    connect(item, &QQuickItem::implicitHeightChanged, this, follow);
    const bool newLineHeight = learnLineHeight(piece);
    m_placed[piece].height = heightOf(piece);
    placeFrom(newLineHeight ? 0 : piece);
}

void MarkdownCodePlacement::setPieceWidth(int piece, qreal width)
{
    if (piece < 0 || piece >= m_placed.size() || m_placed.at(piece).width == width)
        return;
    m_placed[piece].width = width;
    // A long line's pieces after it move along; with a new measure, every stand-in changes.
    placeFrom(learnCharacterWidth(piece) ? 0 : piece);
}

bool MarkdownCodePlacement::learnLineHeight(int piece)
{
    const QQuickItem *item = m_placed.at(piece).item;
    qreal line = 0;
    if (isFilled(piece)) {
        // Lines laid out tell the spacing of many lines, which an empty line rounds.
        if (linesOf(piece) < 2 || item->height() <= 0)
            return false;
        line = item->height() / linesOf(piece);
        m_lineFromText = true;
    } else if (!m_lineFromText) {
        line = item->implicitHeight(); // an empty piece's item is a line high
    }
    // A measure within rounding of the one held changes nothing (a growing piece re-measures).
    if (line <= 0 || qAbs(line - m_lineHeight) < 0.01)
        return false;
    m_lineHeight = line;
    return true;
}

bool MarkdownCodePlacement::learnCharacterWidth(int piece)
{
    const qsizetype length = m_pieces.pieces().at(piece).length;
    const Placed &placed = m_placed.at(piece);
    if (!isOfLongLine(piece) || !isFilled(piece) || !placed.item || length <= 0 ||
        placed.width <= 0)
        return false;
    const qreal character = placed.width / qreal(length);
    if (qAbs(character - m_characterWidth) < 0.001)
        return false;
    m_characterWidth = character;
    return true;
}

bool MarkdownCodePlacement::isFilled(int piece) const
{
    return m_viewHeight < 0 || (piece >= 0 && piece < m_placed.size() && m_placed.at(piece).filled);
}

qreal MarkdownCodePlacement::heightOf(int piece)
{
    const QQuickItem *item = m_placed.at(piece).item;
    if (item && isFilled(piece))
        return item->height();
    // Empty, or with no item yet, it stands in for as many lines as it will show.
    const qreal line = m_lineHeight > 0 ? m_lineHeight : (item ? item->implicitHeight() : 0);
    return line * qreal(linesOf(piece));
}

qreal MarkdownCodePlacement::widthOf(int piece) const
{
    const Placed &placed = m_placed.at(piece);
    if ((placed.item && isFilled(piece) && placed.width > 0) || !isOfLongLine(piece))
        return placed.width;
    return m_characterWidth * qreal(m_pieces.pieces().at(piece).length);
}

int MarkdownCodePlacement::linesOf(int piece)
{
    int &lines = m_placed[piece].lines;
    if (lines == 0) {
        const auto &p = m_pieces.pieces().at(piece);
        lines = int(QStringView(m_pieces.code()).sliced(p.start, p.length).count(u'\n')) + 1;
    }
    return lines;
}

void MarkdownCodePlacement::placeFrom(int piece)
{
    const auto &pieces = m_pieces.pieces();
    const int count = int(m_placed.size());
    const int from = std::clamp(piece, 0, count);
    // A long line's pieces before `from` keep their places: only those after it move along,
    // so a long line that grows places only its new end. The row's height so far is theirs.
    int row = from;
    qreal top = 0, x = 0, height = 0;
    if (from > 0 && from < count && pieces.at(from - 1).goesOn) {
        const Placed &before = m_placed.at(from - 1);
        row = before.rowFirst;
        top = before.top;
        x = before.x + widthOf(from - 1);
        height = before.heightSoFar;
    } else if (from > 0) {
        top = m_placed.at(from - 1).top + m_placed.at(from - 1).rowHeight;
    }
    int at = from;
    while (at < count) {
        // One row: a piece, or a long line's pieces side by side.
        int last = at;
        while (last + 1 < count && pieces.at(last).goesOn)
            ++last;
        for (; at <= last; ++at) {
            Placed &placed = m_placed[at];
            if (!placed.item || !isFilled(at))
                placed.height = heightOf(at);
            placed.rowFirst = row;
            placed.x = x;
            placed.top = top;
            x += widthOf(at);
            height = std::max(height, placed.height);
            placed.heightSoFar = height;
            ++m_placedCount;
        }
        // The pieces placed before keep their places, but share the row's height.
        const int changedFrom = m_placed.at(row).rowHeight == height ? std::max(row, from) : row;
        for (int p = changedFrom; p <= last; ++p) {
            Placed &placed = m_placed[p];
            placed.rowHeight = height;
            if (p < from)
                continue;
            if (QQuickItem *item = placed.item) {
                item->setPosition({placed.x, top});
                if (!isFilled(p))
                    item->setHeight(placed.height); // the place its lines will take
                item->setVisible(nearSight(p));
            }
        }
        top += height;
        row = at;
        x = 0;
        height = 0;
    }
    if (top != m_contentHeight) {
        m_contentHeight = top;
        emit contentHeightChanged();
    }
    updateContentWidth();
    fillNearSight();
    addRowsNearSight();
}

void MarkdownCodePlacement::updateContentWidth()
{
    qreal widest = 0;
    for (int piece = 0; piece < m_placed.size(); ++piece)
        widest = std::max(widest, m_placed.at(piece).x + widthOf(piece));
    if (widest == m_contentWidth)
        return;
    m_contentWidth = widest;
    emit contentWidthChanged();
}

void MarkdownCodePlacement::addRowsNearSight()
{
    const int count = int(m_placed.size());
    const int rows = m_pieces.rowCount();
    if (!m_complete || m_adding || rows >= count)
        return;
    const bool inView = m_viewHeight >= 0;
    int wanted = count;
    if (inView) {
        // Until the first item tells a line's height, the pieces after it have no place.
        wanted = std::max(1, rows);
        if (m_lineHeight > 0) {
            // A long line's pieces beyond sight across get no item either (a minified file
            // is one row of a thousand pieces), unless a piece after them needs one.
            for (int piece = wanted; piece < count && m_placed.at(piece).top < m_band.bottom;
                 ++piece) {
                if (nearSightAcross(piece))
                    wanted = piece + 1;
            }
        }
    }
    const int target = inView ? std::min(wanted, rows + rowShare) : wanted;
    if (target > rows) {
        m_adding = true;
        emit rowsWanted(target);
        m_adding = false;
    }
    // More than a frame's share: the next frame adds more.
    if (wanted > target && !m_addRequested) {
        m_addRequested = true;
        FrameSource::shared()->requestFrame(this, [this] {
            m_addRequested = false;
            addRowsNearSight();
        });
    }
}

void MarkdownCodePlacement::fillNearSight()
{
    // While a frame's share is spent, the rest waits for the next frame.
    if (m_filling || m_fillSpent >= fillShare || m_viewHeight < 0)
        return;
    m_filling = true;
    // One whose line height is not known yet has no place to judge by.
    const auto due = [this](int piece) {
        const Placed &placed = m_placed.at(piece);
        return placed.item && !placed.filled && placed.height > 0 && nearSight(piece);
    };
    // Those in view first, then those near it; a frame lays out a bounded share of text (a
    // screen of long lines would make one long frame), the next frames the rest. Filled one
    // at a time: a filled piece's new size moves those after it.
    const qsizetype spentBefore = m_fillSpent;
    for (const bool viewFirst : {true, false}) {
        for (int piece = 0; piece < m_placed.size() && m_fillSpent < fillShare; ++piece) {
            if (!due(piece) || (viewFirst && !inView(piece)))
                continue;
            m_fillSpent += std::max<qsizetype>(1, m_pieces.pieces().at(piece).length);
            m_placed[piece].filled = true;
            emit filled(piece);
            if (QQuickItem *item = m_placed.at(piece).item)
                item->resetHeight(); // its text's own again
        }
    }
    m_filling = false;
    // The share is counted from the first piece filled to the next frame.
    if (m_fillSpent > spentBefore && !m_fillRequested) {
        m_fillRequested = true;
        FrameSource::shared()->requestFrame(this, [this] {
            m_fillRequested = false;
            m_fillSpent = 0;
            fillNearSight();
        });
    }
}

bool MarkdownCodePlacement::isShown(int piece) const
{
    return piece >= 0 && piece < m_placed.size() && nearSight(piece);
}

bool MarkdownCodePlacement::nearSight(int piece) const
{
    const Placed &placed = m_placed.at(piece);
    // A piece of whole lines is laid out whole, whatever part of it is seen.
    return m_band.holds(placed.top, placed.height) &&
           (!isOfLongLine(piece) || m_sideBand.holds(placed.x, widthOf(piece)));
}

bool MarkdownCodePlacement::nearSightAcross(int piece) const
{
    if (m_viewWidth < 0 || !isOfLongLine(piece) || piece == 0 ||
        !m_pieces.pieces().at(piece - 1).goesOn)
        return true; // no sideways view, or a line's first piece: at the left
    // Until a piece of a long line is laid out, the others have no place across.
    return m_characterWidth > 0 && m_sideBand.holds(m_placed.at(piece).x, widthOf(piece));
}

bool MarkdownCodePlacement::inView(int piece) const
{
    const Placed &placed = m_placed.at(piece);
    const bool across =
        !isOfLongLine(piece) || m_viewWidth < 0 ||
        (placed.x + widthOf(piece) >= m_viewLeft && placed.x <= m_viewLeft + m_viewWidth);
    return across && placed.top + placed.height > m_viewTop &&
           placed.top < m_viewTop + m_viewHeight;
}

void MarkdownCodePlacement::setViewTop(qreal top)
{
    if (top == m_viewTop)
        return;
    m_viewTop = top;
    updateBands();
}

void MarkdownCodePlacement::setViewHeight(qreal height)
{
    if (height == m_viewHeight)
        return;
    if (m_viewHeight < 0) {
        for (Placed &placed : m_placed)
            placed.filled = placed.filled || placed.item; // they got their text
    }
    m_viewHeight = height;
    updateBands();
}

void MarkdownCodePlacement::setViewLeft(qreal left)
{
    if (left == m_viewLeft)
        return;
    m_viewLeft = left;
    updateBands();
}

void MarkdownCodePlacement::setViewWidth(qreal width)
{
    if (width == m_viewWidth)
        return;
    m_viewWidth = width;
    updateBands();
}

void MarkdownCodePlacement::updateBands()
{
    const SightBand band = m_viewHeight >= 0 && qIsFinite(m_viewTop)
                               ? SightBand::around(m_viewTop, m_viewHeight)
                               : SightBand{};
    const SightBand sideBand = m_viewWidth >= 0 && qIsFinite(m_viewLeft)
                                   ? SightBand::around(m_viewLeft, m_viewWidth)
                                   : SightBand{};
    if (band == m_band && sideBand == m_sideBand)
        return;
    m_band = band;
    m_sideBand = sideBand;
    for (int piece = 0; piece < m_placed.size(); ++piece) {
        if (QQuickItem *item = m_placed.at(piece).item)
            item->setVisible(nearSight(piece));
    }
    fillNearSight();
    addRowsNearSight();
}

MarkdownCodePlacement::Hit MarkdownCodePlacement::hitAt(qreal x, qreal y) const
{
    if (m_placed.isEmpty())
        return {};
    // The last row starting at or above y, then its last piece starting at or left of x.
    const auto below = std::upper_bound(m_placed.cbegin(), m_placed.cend(), y,
                                        [](qreal at, const Placed &p) { return at < p.top; });
    int piece = std::max(0, int(below - m_placed.cbegin()) - 1);
    const qreal top = m_placed.at(piece).top;
    while (piece > 0 && m_placed.at(piece - 1).top == top && m_placed.at(piece).x > x)
        --piece;
    const Placed &placed = m_placed.at(piece);
    return {piece, placed.item && isFilled(piece) ? placed.item.data() : nullptr, placed.x,
            placed.top, m_characterWidth};
}
