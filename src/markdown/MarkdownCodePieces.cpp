#include "MarkdownCodePieces.h"

#include "markdown/FrameSource.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>

#include <algorithm>

namespace {

// The pieces from `start`, which is where a piece starts, to the end of the code. A line longer
// than maxLineLength goes on in the next piece every maxLineLength characters.
QList<MarkdownCodePieces::Piece> splitFrom(const QString &code, qsizetype start, int maxLines,
                                           int maxCharacters, int maxLineLength)
{
    QList<MarkdownCodePieces::Piece> pieces;
    qsizetype from = start;
    qsizetype feed = -2; // the next line feed at or after where it was looked for; -1: none
    const auto feedFrom = [&](qsizetype at) {
        if (feed == -2 || (feed >= 0 && feed < at))
            feed = code.indexOf(QLatin1Char('\n'), at);
        return feed;
    };
    for (;;) {
        qsizetype at = from;
        int lines = 0;
        for (;;) {
            const qsizetype lineFeed = feedFrom(at);
            const qsizetype lineEnd = lineFeed < 0 ? code.size() : lineFeed;
            if (lineEnd - at > maxLineLength) {
                qsizetype cut = at + maxLineLength;
                if (code.at(cut - 1).isHighSurrogate())
                    --cut; // a pair stays whole
                pieces.append({from, cut - from, true});
                from = cut;
                break;
            }
            if (lineFeed < 0) {
                pieces.append({from, code.size() - from});
                return pieces;
            }
            ++lines;
            if (lines >= maxLines || lineFeed - from >= maxCharacters) {
                pieces.append({from, lineFeed - from});
                from = lineFeed + 1;
                break;
            }
            at = lineFeed + 1;
        }
    }
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isSurrogate();
}

} // namespace

MarkdownCodePieces::MarkdownCodePieces(QObject *parent) : QAbstractListModel(parent)
{
    m_pieces = split(m_code, m_maxLines, m_maxCharacters, m_maxLineLength);
    resizePerPiece(m_pieces.size());
    m_rows = int(m_pieces.size());
}

QList<MarkdownCodePieces::Piece> MarkdownCodePieces::split(const QString &code, int maxLines,
                                                           int maxCharacters, int maxLineLength)
{
    return splitFrom(code, 0, std::max(1, maxLines), std::max(1, maxCharacters),
                     std::max(2, maxLineLength));
}

int MarkdownCodePieces::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

void MarkdownCodePieces::classBegin()
{
    // The view it is shown in is known once its bindings are: rows are added then.
    m_complete = false;
}

void MarkdownCodePieces::componentComplete()
{
    m_complete = true;
    addRowsNearSight();
}

QVariant MarkdownCodePieces::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Piece &piece = m_pieces.at(index.row());
    switch (role) {
    case TextRole:
        return isFilled(index.row()) ? m_code.sliced(piece.start, piece.length) : QString();
    case StartRole:
        return int(piece.start);
    case SelectionStartRole:
        return isFilled(index.row()) ? shownSelection(piece, selectionStart(), selectionEnd()).first
                                     : 0;
    case SelectionEndRole:
        return isFilled(index.row())
                   ? shownSelection(piece, selectionStart(), selectionEnd()).second
                   : 0;
    case SelectsLineFeedRole:
        return isFilled(index.row()) &&
               selectsLineFeed(index.row(), selectionStart(), selectionEnd());
    default:
        return {};
    }
}

QHash<int, QByteArray> MarkdownCodePieces::roleNames() const
{
    // Named apart from a text item's own properties, so that one can be the delegate.
    return {{TextRole, "pieceText"},
            {StartRole, "pieceStart"},
            {SelectionStartRole, "pieceSelectionStart"},
            {SelectionEndRole, "pieceSelectionEnd"},
            {SelectsLineFeedRole, "pieceSelectsLineFeed"}};
}

void MarkdownCodePieces::setCode(const QString &code)
{
    if (code == m_code)
        return;
    qsizetype common = m_code.size();
    if (!code.startsWith(m_code)) {
        const qsizetype n = std::min(m_code.size(), code.size());
        common = std::mismatch(m_code.cbegin(), m_code.cbegin() + n, code.cbegin()).first -
                 m_code.cbegin();
    }
    m_code = code;

    // A piece whose closing line feed lies before the first change keeps its text and its
    // cut; the rest is cut again from the first piece that may differ.
    const auto finished = [common](const Piece &piece) {
        return piece.start + piece.length + 1 <= common;
    };
    const int first = int(std::partition_point(m_pieces.cbegin(), m_pieces.cend() - 1, finished) -
                          m_pieces.cbegin());
    const QList<Piece> tail =
        splitFrom(m_code, m_pieces.at(first).start, m_maxLines, m_maxCharacters, m_maxLineLength);
    const int oldCount = int(m_pieces.size());
    const int newCount = first + int(tail.size());
    int changedFrom = -1, changedTo = -1;
    for (int row = first; row < std::min(oldCount, newCount); ++row) {
        const Piece &piece = tail.at(row - first);
        if (m_pieces.at(row) != piece || piece.start + piece.length > common) {
            if (changedFrom < 0)
                changedFrom = row;
            changedTo = row;
        }
        m_pieces[row] = piece;
    }
    const bool removing = newCount < m_rows;
    if (removing)
        beginRemoveRows({}, newCount, m_rows - 1);
    if (newCount < oldCount)
        m_pieces.resize(newCount);
    else if (newCount > oldCount)
        m_pieces.append(tail.sliced(oldCount - first));
    resizePerPiece(newCount);
    std::fill(m_lines.begin() + first, m_lines.end(), 0); // counted again when asked
    if (removing) {
        m_rows = newCount;
        endRemoveRows();
    }
    // Pieces that are no rows yet are read whole when they become rows.
    changedTo = std::min(changedTo, m_rows - 1);
    if (changedFrom >= 0 && changedFrom <= changedTo)
        emit dataChanged(index(changedFrom), index(changedTo));
    if (newCount != oldCount) {
        updateContentWidth();
        placeFrom(std::min(oldCount, newCount));
    }
    // Text changed inside the selection changes what it holds.
    setSelection(m_anchor, m_active, common < selectionEnd());
    emit codeChanged();
}

void MarkdownCodePieces::setMaxLines(int lines)
{
    lines = std::max(1, lines);
    if (lines == m_maxLines)
        return;
    m_maxLines = lines;
    splitAgain();
    emit limitsChanged();
}

void MarkdownCodePieces::setMaxCharacters(int characters)
{
    characters = std::max(1, characters);
    if (characters == m_maxCharacters)
        return;
    m_maxCharacters = characters;
    splitAgain();
    emit limitsChanged();
}

void MarkdownCodePieces::setMaxLineLength(int characters)
{
    characters = std::max(2, characters);
    if (characters == m_maxLineLength)
        return;
    m_maxLineLength = characters;
    splitAgain();
    emit limitsChanged();
}

void MarkdownCodePieces::splitAgain()
{
    beginResetModel();
    m_pieces = split(m_code, m_maxLines, m_maxCharacters, m_maxLineLength);
    m_filled.clear();
    m_lines.clear();
    m_widths.clear();
    m_items.clear();
    m_heights.clear();
    m_tops.clear();
    resizePerPiece(m_pieces.size());
    m_rows = 0; // added again below, as far as sight has come
    endResetModel();
    updateContentWidth();
    placeFrom(0);
}

QString MarkdownCodePieces::selectedText() const
{
    return m_code.sliced(selectionStart(), selectionEnd() - selectionStart());
}

void MarkdownCodePieces::select(int anchor, int active)
{
    setSelection(anchor, active);
}

void MarkdownCodePieces::selectWordAt(int position)
{
    const qsizetype at = std::clamp<qsizetype>(position, 0, m_code.size());
    qsizetype from = at, to = at;
    while (to < m_code.size() && isWordCharacter(m_code.at(to)))
        ++to;
    while (from > 0 && isWordCharacter(m_code.at(from - 1)))
        --from;
    if (from == to && to < m_code.size() && m_code.at(to) != QLatin1Char('\n'))
        ++to;
    setSelection(from, to);
}

void MarkdownCodePieces::selectAll()
{
    setSelection(0, m_code.size());
}

void MarkdownCodePieces::clearSelection()
{
    setSelection(m_active, m_active);
}

bool MarkdownCodePieces::copySelection() const
{
    const QString text = selectedText();
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

void MarkdownCodePieces::extendTo(int active)
{
    setSelection(m_anchor, active);
}

int MarkdownCodePieces::positionAt(QQuickItem *column, qreal x, qreal y) const
{
    if (!column)
        return 0;
    QQuickItem *nearest = nullptr;
    const QList<QQuickItem *> children = column->childItems();
    for (QQuickItem *child : children) {
        if (!child->property("pieceStart").isValid())
            continue; // the repeater
        nearest = child;
        if (y < child->y() + child->height())
            break;
    }
    if (!nearest)
        return 0;
    int within = 0;
    QMetaObject::invokeMethod(nearest, "positionAt", Q_RETURN_ARG(int, within),
                              Q_ARG(qreal, x - nearest->x()), Q_ARG(qreal, y - nearest->y()));
    return nearest->property("pieceStart").toInt() + within;
}

void MarkdownCodePieces::setPieceWidth(int piece, qreal width)
{
    if (piece < 0 || piece >= m_widths.size() || m_widths.at(piece) == width)
        return;
    m_widths[piece] = width;
    updateContentWidth();
}

void MarkdownCodePieces::updateContentWidth()
{
    const qreal widest =
        m_widths.isEmpty() ? 0 : *std::max_element(m_widths.cbegin(), m_widths.cend());
    if (widest == m_contentWidth)
        return;
    m_contentWidth = widest;
    emit contentWidthChanged();
}

void MarkdownCodePieces::resizePerPiece(qsizetype count)
{
    m_filled.resize(count);
    m_lines.resize(count);
    m_widths.resize(count);
    m_items.resize(count);
    m_heights.resize(count);
    m_tops.resize(count);
}

void MarkdownCodePieces::placeItem(int piece, QQuickItem *item)
{
    if (piece < 0 || piece >= m_items.size() || !item)
        return;
    m_items[piece] = item;
    if (m_viewHeight < 0)
        m_filled[piece] = true; // it got its text
    const QPointer<QQuickItem> placed(item);
    const auto follow = [this, piece, placed] {
        if (piece >= m_items.size() || m_items.at(piece) != placed || !placed)
            return; // no longer that piece's item
        const bool newLineHeight = learnLineHeight(piece);
        const qreal height = heightOf(piece);
        if (height == m_heights.at(piece) && !newLineHeight)
            return;
        m_heights[piece] = height;
        // Every piece without its text stands in by the line height, those above too.
        placeFrom(newLineHeight ? 0 : piece);
    };
    connect(item, &QQuickItem::heightChanged, this, follow);
    // An empty piece's line height is known once its item has laid out its font.
    connect(item, &QQuickItem::implicitHeightChanged, this, follow);
    const bool newLineHeight = learnLineHeight(piece);
    m_heights[piece] = heightOf(piece);
    placeFrom(newLineHeight ? 0 : piece);
}

bool MarkdownCodePieces::learnLineHeight(int piece)
{
    const QQuickItem *item = m_items.at(piece);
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

bool MarkdownCodePieces::isFilled(int piece) const
{
    return m_viewHeight < 0 || (piece < m_filled.size() && m_filled.at(piece));
}

qreal MarkdownCodePieces::heightOf(int piece) const
{
    const QQuickItem *item = m_items.at(piece);
    if (item && isFilled(piece))
        return item->height();
    // Empty, or with no item yet, it stands in for as many lines as it will show.
    const qreal line = m_lineHeight > 0 ? m_lineHeight : (item ? item->implicitHeight() : 0);
    return line * qreal(linesOf(piece));
}

int MarkdownCodePieces::linesOf(int piece) const
{
    int &lines = m_lines[piece];
    if (lines == 0) {
        const Piece &p = m_pieces.at(piece);
        lines = int(QStringView(m_code).sliced(p.start, p.length).count(u'\n')) + 1;
    }
    return lines;
}

void MarkdownCodePieces::addRowsNearSight()
{
    const int count = int(m_pieces.size());
    if (!m_complete || m_adding || m_rows >= count)
        return;
    const bool inView = m_viewHeight >= 0;
    int wanted = count;
    if (inView) {
        // Until the first item tells a line's height, the pieces after it have no place.
        wanted = std::max(1, m_rows);
        if (m_lineHeight > 0) {
            while (wanted < count && m_tops.at(wanted) < m_band.bottom)
                ++wanted;
        }
    }
    const int target = inView ? std::min(wanted, m_rows + rowShare) : wanted;
    if (target > m_rows) {
        m_adding = true;
        beginInsertRows({}, m_rows, target - 1);
        m_rows = target;
        endInsertRows();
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

void MarkdownCodePieces::fillNearSight()
{
    // While a frame's share is spent, the rest waits for the next frame.
    if (m_filling || m_fillSpent >= fillShare || m_viewHeight < 0)
        return;
    m_filling = true;
    // One whose line height is not known yet has no place to judge by.
    const auto due = [this](int row) {
        return m_items.at(row) && !isFilled(row) && m_heights.at(row) > 0 &&
               nearSight(m_tops.at(row), m_heights.at(row));
    };
    const auto inView = [this](int row) {
        return m_tops.at(row) + m_heights.at(row) > m_viewTop &&
               m_tops.at(row) < m_viewTop + m_viewHeight;
    };
    // Those in view first, then those near it; a frame lays out a bounded share of text (a
    // screen of long lines would make one long frame), the next frames the rest. Filled one
    // at a time: a filled piece's new height moves those after it.
    const qsizetype spentBefore = m_fillSpent;
    for (const bool viewFirst : {true, false}) {
        for (int row = 0; row < m_items.size() && m_fillSpent < fillShare; ++row) {
            if (!due(row) || (viewFirst && !inView(row)))
                continue;
            m_fillSpent += std::max<qsizetype>(1, m_pieces.at(row).length);
            m_filled[row] = true;
            emit dataChanged(index(row), index(row),
                             {TextRole, SelectionStartRole, SelectionEndRole, SelectsLineFeedRole});
            if (QQuickItem *item = m_items.at(row))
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

void MarkdownCodePieces::placeFrom(int piece)
{
    piece = std::clamp(piece, 0, int(m_tops.size()));
    qreal top = piece > 0 ? m_tops.at(piece - 1) + m_heights.at(piece - 1) : 0;
    for (int row = piece; row < m_tops.size(); ++row) {
        m_tops[row] = top;
        if (!m_items.at(row) || !isFilled(row))
            m_heights[row] = heightOf(row);
        if (QQuickItem *item = m_items.at(row)) {
            item->setY(top);
            if (!isFilled(row))
                item->setHeight(m_heights.at(row)); // the place its lines will take
            item->setVisible(nearSight(top, m_heights.at(row)));
        }
        top += m_heights.at(row);
    }
    if (top != m_contentHeight) {
        m_contentHeight = top;
        emit contentHeightChanged();
    }
    fillNearSight();
    addRowsNearSight();
}

bool MarkdownCodePieces::isShown(int piece) const
{
    return piece >= 0 && piece < m_tops.size() && nearSight(m_tops.at(piece), m_heights.at(piece));
}

bool MarkdownCodePieces::nearSight(qreal top, qreal height) const
{
    return m_band.holds(top, height);
}

void MarkdownCodePieces::setViewTop(qreal top)
{
    if (top == m_viewTop)
        return;
    m_viewTop = top;
    updateBand();
    emit viewChanged();
}

void MarkdownCodePieces::setViewHeight(qreal height)
{
    if (height == m_viewHeight)
        return;
    if (m_viewHeight < 0) {
        for (int row = 0; row < m_items.size(); ++row)
            m_filled[row] = m_filled.at(row) || m_items.at(row); // they got their text
    }
    m_viewHeight = height;
    updateBand();
    emit viewChanged();
}

void MarkdownCodePieces::updateBand()
{
    const SightBand band = m_viewHeight >= 0 && qIsFinite(m_viewTop)
                               ? SightBand::around(m_viewTop, m_viewHeight)
                               : SightBand{};
    if (band == m_band)
        return;
    m_band = band;
    for (int row = 0; row < m_items.size(); ++row) {
        if (QQuickItem *item = m_items.at(row))
            item->setVisible(nearSight(m_tops.at(row), m_heights.at(row)));
    }
    fillNearSight();
    addRowsNearSight();
}

QPair<int, int> MarkdownCodePieces::shownSelection(const Piece &piece, qsizetype from,
                                                   qsizetype to) const
{
    const qsizetype start = std::clamp<qsizetype>(from - piece.start, 0, piece.length);
    const qsizetype end = std::clamp<qsizetype>(to - piece.start, 0, piece.length);
    if (end <= start)
        return {0, 0};
    return {int(start), int(end)};
}

bool MarkdownCodePieces::selectsLineFeed(int row, qsizetype from, qsizetype to) const
{
    if (row + 1 >= m_pieces.size() || m_pieces.at(row).goesOn)
        return false; // the last piece has none after it, nor has a line cut across pieces
    const qsizetype feed = m_pieces.at(row).start + m_pieces.at(row).length;
    return from <= feed && feed < to;
}

void MarkdownCodePieces::setSelection(qsizetype anchor, qsizetype active, bool textChanged)
{
    anchor = std::clamp<qsizetype>(anchor, 0, m_code.size());
    active = std::clamp<qsizetype>(active, 0, m_code.size());
    // Never between the two halves of one character.
    const auto whole = [this](qsizetype at) {
        return at > 0 && at < m_code.size() && m_code.at(at).isLowSurrogate() ? at - 1 : at;
    };
    anchor = whole(anchor);
    active = whole(active);
    if (anchor == m_anchor && active == m_active) {
        if (textChanged && anchor != active)
            emit selectionChanged();
        return;
    }
    const qsizetype oldFrom = selectionStart(), oldTo = selectionEnd();
    m_anchor = anchor;
    m_active = active;
    const qsizetype from = selectionStart(), to = selectionEnd();
    int changedFrom = -1, changedTo = -1;
    for (int row = 0; row < m_pieces.size(); ++row) {
        const Piece &piece = m_pieces.at(row);
        if (shownSelection(piece, oldFrom, oldTo) != shownSelection(piece, from, to) ||
            selectsLineFeed(row, oldFrom, oldTo) != selectsLineFeed(row, from, to)) {
            if (changedFrom < 0)
                changedFrom = row;
            changedTo = row;
        }
    }
    changedTo = std::min(changedTo, m_rows - 1);
    if (changedFrom >= 0 && changedFrom <= changedTo)
        emit dataChanged(index(changedFrom), index(changedTo),
                         {SelectionStartRole, SelectionEndRole, SelectsLineFeedRole});
    emit selectionChanged();
}
