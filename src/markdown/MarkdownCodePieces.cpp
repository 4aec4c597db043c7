#include "MarkdownCodePieces.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Where a long line cut near `wanted` is cut: the last boundary between two characters as
// seen (a letter and its combining marks, a pair, an emoji sequence stay whole) at or before
// it, after `from`. Looked for in a few characters around it only: the line may be a megabyte.
qsizetype graphemeCut(const QString &code, qsizetype from, qsizetype wanted)
{
    constexpr qsizetype around = 32;
    const qsizetype start = std::max(from, wanted - around);
    const qsizetype end = std::min(code.size(), wanted + around);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, code.constData() + start,
                               int(end - start));
    finder.setPosition(int(wanted - start));
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    if (finder.position() > 0)
        return start + finder.position();
    // One character longer than the window: only a pair is kept whole.
    return code.at(wanted - 1).isHighSurrogate() ? wanted - 1 : wanted;
}

// The pieces from `start`, which is where a piece starts, to the end of the code. A line longer
// than maxLineLength has pieces of its own, every maxLineLength characters.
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
        // A piece that starts inside a line goes on with that long line's pieces.
        const bool withinLine = from > 0 && code.at(from - 1) != QLatin1Char('\n');
        qsizetype at = from;
        int lines = 0;
        for (;;) {
            const qsizetype lineFeed = feedFrom(at);
            const qsizetype lineEnd = lineFeed < 0 ? code.size() : lineFeed;
            if (lineEnd - at > maxLineLength) {
                if (at > from) { // the lines before it are a piece
                    pieces.append({from, at - 1 - from});
                    from = at;
                    break;
                }
                const qsizetype cut = graphemeCut(code, at, at + maxLineLength);
                pieces.append({from, cut - from, true});
                from = cut;
                break;
            }
            if (lineFeed < 0) {
                pieces.append({from, code.size() - from});
                return pieces;
            }
            ++lines;
            if (withinLine || lines >= maxLines || lineFeed - from >= maxCharacters) {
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
    m_rows = int(m_pieces.size());
    m_placement.clear(m_rows);
    connect(&m_placement, &MarkdownCodePlacement::filled, this, [this](int piece) {
        emit dataChanged(index(piece), index(piece),
                         {TextRole, SelectionStartRole, SelectionEndRole, SelectsLineFeedRole});
    });
    connect(&m_placement, &MarkdownCodePlacement::rowsWanted, this, &MarkdownCodePieces::addRows);
    connect(&m_placement, &MarkdownCodePlacement::contentWidthChanged, this,
            &MarkdownCodePieces::contentWidthChanged);
    connect(&m_placement, &MarkdownCodePlacement::contentHeightChanged, this,
            &MarkdownCodePieces::contentHeightChanged);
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
    m_placement.setComplete(false);
}

void MarkdownCodePieces::componentComplete()
{
    m_placement.setComplete(true);
}

void MarkdownCodePieces::addRows(int rows)
{
    rows = std::min(rows, int(m_pieces.size()));
    if (rows <= m_rows)
        return;
    beginInsertRows({}, m_rows, rows - 1);
    m_rows = rows;
    endInsertRows();
}

QVariant MarkdownCodePieces::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Piece &piece = m_pieces.at(index.row());
    switch (role) {
    case TextRole:
        return m_placement.isFilled(index.row()) ? m_code.sliced(piece.start, piece.length)
                                                 : QString();
    case StartRole:
        return int(piece.start);
    case SelectionStartRole:
        return m_placement.isFilled(index.row())
                   ? shownSelection(piece, selectionStart(), selectionEnd()).first
                   : 0;
    case SelectionEndRole:
        return m_placement.isFilled(index.row())
                   ? shownSelection(piece, selectionStart(), selectionEnd()).second
                   : 0;
    case SelectsLineFeedRole:
        return m_placement.isFilled(index.row()) &&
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
    m_changedFrom = common;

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
    // Placed before the rows are told, whose items follow the pieces' sizes.
    m_placement.piecesChanged(first, newCount);
    if (removing) {
        m_rows = newCount;
        endRemoveRows();
    }
    // Pieces that are no rows yet are read whole when they become rows.
    changedTo = std::min(changedTo, m_rows - 1);
    if (changedFrom >= 0 && changedFrom <= changedTo)
        emit dataChanged(index(changedFrom), index(changedTo));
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
    m_rows = 0; // added again, as far as sight has come
    endResetModel();
    m_placement.clear(int(m_pieces.size()));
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

int MarkdownCodePieces::positionAt(qreal x, qreal y) const
{
    const MarkdownCodePlacement::Hit hit = m_placement.hitAt(x, y);
    if (hit.piece < 0)
        return 0;
    const Piece &piece = m_pieces.at(hit.piece);
    if (!hit.item) {
        // Not laid out yet: by its stand-in, a character's width each.
        const qreal across = hit.characterWidth > 0 ? (x - hit.x) / hit.characterWidth : 0;
        return int(piece.start + std::clamp<qsizetype>(qsizetype(across), 0, piece.length));
    }
    int within = 0;
    QMetaObject::invokeMethod(hit.item, "positionAt", Q_RETURN_ARG(int, within),
                              Q_ARG(qreal, x - hit.x), Q_ARG(qreal, y - hit.top));
    return int(piece.start) + within;
}

void MarkdownCodePieces::setViewTop(qreal top)
{
    if (top == viewTop())
        return;
    m_placement.setViewTop(top);
    emit viewChanged();
}

void MarkdownCodePieces::setViewHeight(qreal height)
{
    if (height == viewHeight())
        return;
    m_placement.setViewHeight(height);
    emit viewChanged();
}

void MarkdownCodePieces::setViewLeft(qreal left)
{
    if (left == viewLeft())
        return;
    m_placement.setViewLeft(left);
    emit viewChanged();
}

void MarkdownCodePieces::setViewWidth(qreal width)
{
    if (width == viewWidth())
        return;
    m_placement.setViewWidth(width);
    emit viewChanged();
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
