#include "MarkdownDocument.h"

#include "backend/WebUrlPolicy.h"
#include "core/Publish.h"
#include "markdown/FrameSource.h"
#include "markdown/MarkdownTableColumns.h"
#include "markdown/MarkdownThemes.h"

#include <QCursor>
#include <QDesktopServices>
#include <QQmlEngine>
#include <QUrl>

#include <utility>

MarkdownDocument::MarkdownDocument(QObject *parent)
    : QObject(parent), m_model(new MarkdownBlockModel(this))
{
    m_parser.setStyle(effectiveTheme()->inlineStyle());
    connect(effectiveTheme(), &MarkdownTheme::changed, this, &MarkdownDocument::themeValuesChanged);
}

MarkdownDocument::~MarkdownDocument() = default;

MarkdownTableColumns *MarkdownDocument::tableColumns(qint64 tableOffset)
{
    MarkdownTableColumns *&columns = m_tableColumns[tableOffset];
    if (!columns) {
        columns = new MarkdownTableColumns(this);
        QQmlEngine::setObjectOwnership(columns, QQmlEngine::CppOwnership);
        columns->widen(m_learnedWidths.value(tableOffset));
    }
    return columns;
}

void MarkdownDocument::setText(const QString &text)
{
    if (text == m_text)
        return;
    // A whole text given again with more at its end (a streamed reply bound as a whole) is
    // converted for the parser only from where it grew.
    if (text.size() < m_text.size() || !text.startsWith(m_text)) {
        m_grownFrom = -1; // the parser compares for itself
        m_tablesReplaced = !m_tableColumns.isEmpty();
    }
    m_text = text;
    emit textChanged();
    scheduleParse();
}

void MarkdownDocument::replaceText(const QString &text)
{
    if (m_text.isEmpty() && m_model->count() == 0 && !m_startOver) {
        setText(text); // nothing shown: nothing to start over
        return;
    }
    m_startOver = true;
    m_tablesReplaced = !m_tableColumns.isEmpty();
    m_grownFrom = -1;
    if (text != m_text) {
        m_text = text;
        emit textChanged();
    }
    scheduleParse();
}

void MarkdownDocument::appendText(QStringView more)
{
    if (more.isEmpty())
        return;
    m_text.append(more);
    emit textChanged();
    scheduleParse();
}

MarkdownTheme *MarkdownDocument::effectiveTheme() const
{
    return m_theme ? m_theme.data() : MarkdownThemes::instance()->defaultTheme();
}

void MarkdownDocument::setTheme(MarkdownTheme *theme)
{
    if (theme == m_theme)
        return;
    disconnect(effectiveTheme(), &MarkdownTheme::changed, this,
               &MarkdownDocument::themeValuesChanged);
    m_theme = theme;
    connect(effectiveTheme(), &MarkdownTheme::changed, this, &MarkdownDocument::themeValuesChanged);
    emit themeChanged();
    themeValuesChanged();
}

void MarkdownDocument::themeValuesChanged()
{
    m_learnAgain = true; // the cells' font or padding may have changed
    const MarkdownInlineStyle style = effectiveTheme()->inlineStyle();
    if (style == m_parser.style())
        return;
    m_parser.setStyle(style); // the rich text of every block changes
    m_grownFrom = -1;
    if (!m_text.isEmpty() || m_model->count() > 0)
        scheduleParse();
}

void MarkdownDocument::setOpensLinks(bool opens)
{
    publish(m_opensLinks, opens, this, &MarkdownDocument::opensLinksChanged);
}

void MarkdownDocument::setFrameSource(FrameSource *source)
{
    m_frameSource = source;
    m_frameRequested = false;
    if (m_complete && (m_parseCount > 0 || m_madeByQml))
        requestFrame();
}

void MarkdownDocument::setPending(bool pending)
{
    const bool was = updatePending();
    m_pending = pending;
    if (updatePending() != was)
        emit updatePendingChanged();
}

void MarkdownDocument::setRowsPending(bool pending)
{
    const bool was = updatePending();
    m_rowsPending = pending;
    if (updatePending() != was)
        emit updatePendingChanged();
}

void MarkdownDocument::scheduleParse()
{
    setPending(true);
    if (!m_complete)
        return; // componentComplete() parses
    if (m_parseCount == 0 && !m_madeByQml) {
        parseNow(true);
        return;
    }
    requestFrame();
}

void MarkdownDocument::requestFrame()
{
    if (m_frameRequested || !updatePending())
        return;
    FrameSource *source = m_frameSource ? m_frameSource.data() : FrameSource::shared();
    m_frameRequested = true;
    source->requestFrame(this, [this, source] {
        if (source != (m_frameSource ? m_frameSource.data() : FrameSource::shared()))
            return; // the source was replaced; the new one has its own request
        m_frameRequested = false;
        onFrame();
    });
}

void MarkdownDocument::onFrame()
{
    if (m_pending)
        parseNow(false);
    else if (m_rowsPending)
        addRows(false);
    requestFrame(); // when rows are still to come
}

void MarkdownDocument::parseNow(bool whole)
{
    // A frame takes a share of what grew, cut after a line; the next frames take the rest.
    qsizetype end = m_text.size();
    const qsizetype share = shareOf(end - m_grownFrom, parseShare);
    if (!whole && m_grownFrom >= 0 && end - m_grownFrom > share) {
        // Looked for within the share only: a long line is not searched back over each frame.
        const qsizetype lineEnd =
            QStringView(m_text).sliced(m_grownFrom, share).lastIndexOf(QLatin1Char('\n'));
        end = m_grownFrom + (lineEnd >= 0 ? lineEnd + 1 : share);
        if (m_text.at(end - 1).isHighSurrogate())
            --end; // a pair stays whole
    }
    const bool was = updatePending();
    m_pending = end < m_text.size();
    const bool replaced = m_grownFrom < 0;
    const QList<MarkdownBlock> &blocks =
        m_parser.parse(QStringView(m_text).first(end), m_grownFrom);
    m_grownFrom = end;
    m_parsedLength = end;
    ++m_parseCount;
    const bool startOver = std::exchange(m_startOver, false);
    learnTableWidths(blocks, replaced || startOver || std::exchange(m_learnAgain, false)
                                 ? 0
                                 : m_parser.reusedBlockCount());
    if (startOver)
        m_model->update({}); // the rows of the text before go with their views
    m_rowsPending = !m_model->update(blocks, startOver ? 0 : m_parser.reusedBlockCount(),
                                     whole ? -1 : rowShare());
    forgetReplacedTables();
    if (startOver)
        emit startedOver();
    if (updatePending() != was)
        emit updatePendingChanged();
}

void MarkdownDocument::forgetReplacedTables()
{
    // A document given a new text (the code tool's panel, a new answer) may show another table
    // where a long one was. Once every row shows the new text, the pieces shown widen their
    // columns again from their own cells.
    if (!m_tablesReplaced || updatePending())
        return;
    m_tablesReplaced = false;
    for (auto it = m_tableColumns.cbegin(); it != m_tableColumns.cend(); ++it) {
        it.value()->clear();
        it.value()->widen(m_learnedWidths.value(it.key()));
    }
}

void MarkdownDocument::learnTableWidths(const QList<MarkdownBlock> &blocks, qsizetype from)
{
    if (from == 0)
        m_learnedWidths.clear();
    const MarkdownTheme *theme = effectiveTheme();
    const qreal padding = theme->property("tableCellPadding").toReal();
    // The font a cell's text item takes from the theme.
    m_cellWidths.setLook(theme->pixelSize() > 0 ? theme->textFont(1, -1)
                                                : theme->property("font").value<QFont>(),
                         padding, theme->property("tableMaxColumnWidth").toReal(), 2 * padding);
    m_cellWidths.nextParse();
    for (qsizetype i = from; i < blocks.size(); ++i)
        learnTableWidths(blocks.at(i));
}

void MarkdownDocument::learnTableWidths(const MarkdownBlock &block)
{
    if (block.kind != MarkdownBlock::Kind::Table) {
        if (block.isContainer())
            for (const MarkdownBlock &child : block.children)
                learnTableWidths(child);
        return;
    }
    if (block.tableOffset < 0)
        return; // a table in one piece lays itself out
    QList<qreal> &learned = m_learnedWidths[block.tableOffset];
    const QList<qreal> widths = m_cellWidths.columnWidths(block, learned);
    if (learned.size() < widths.size())
        learned.resize(widths.size(), 0);
    for (qsizetype c = 0; c < widths.size(); ++c)
        learned[c] = qMax(learned.at(c), widths.at(c));
    // Views of a replaced text still show the text before: its tables keep their widths until
    // the new text shows.
    if (!m_tablesReplaced)
        if (MarkdownTableColumns *columns = m_tableColumns.value(block.tableOffset))
            columns->widen(widths);
}

void MarkdownDocument::addRows(bool whole)
{
    // The rows so far are the beginning of the last parse: only more are added.
    setRowsPending(!m_model->update(m_parser.blocks(), m_model->count(), whole ? -1 : rowShare()));
    forgetReplacedTables();
}

qsizetype MarkdownDocument::shareOf(qsizetype backlog, qsizetype least)
{
    // A backlog of many shares (a flood that came faster than frames) is taken in larger steps,
    // so that it is shown in a bounded number of frames: fewer frames that each draw, and
    // fewer rows made only to be passed by the next frame's.
    return qBound(least, backlog / 8, 16 * least);
}

int MarkdownDocument::rowShare() const
{
    const QList<MarkdownBlock> &blocks = m_parser.blocks();
    const qsizetype backlog = blocks.size() - m_model->count();
    const qsizetype share = shareOf(backlog, rowBudget);
    // A backlog of rows of hundreds of blocks each (a flood of lists or tables) is added a few
    // rows a frame too: adding a row costs little, and a view that follows the end makes only
    // the rows it shows, not each row as it passes the end.
    const qsizetype rows = qBound<qsizetype>(1, backlog / 8, backlogRows);
    qsizetype spent = 0;
    for (qsizetype i = m_model->count(); i < m_model->count() + rows && i < blocks.size(); ++i)
        spent += blocks.at(i).blockCount();
    return int(qMax(share, spent));
}

void MarkdownDocument::flush()
{
    if (m_pending)
        parseNow(true);
    else if (m_rowsPending)
        addRows(true);
}

void MarkdownDocument::activateLink(const QString &link)
{
    if (!WebUrlPolicy::isAllowed(link))
        return;
    emit linkActivated(link);
    if (m_opensLinks)
        QDesktopServices::openUrl(QUrl(link.trimmed()));
}

void MarkdownDocument::pointAtLink(QQuickItem *text, const QString &link) const
{
    if (!text)
        return;
    if (!link.isEmpty())
        text->setCursor(Qt::PointingHandCursor);
    else
        text->setCursor(text->property("selectByMouse").toBool() ? Qt::IBeamCursor
                                                                 : Qt::ArrowCursor);
}

void MarkdownDocument::classBegin()
{
    m_complete = false;
    m_madeByQml = true;
}

void MarkdownDocument::componentComplete()
{
    m_complete = true;
    // The text it is made with is parsed at once, so that a new view has its size and content
    // from the start; later changes wait for a frame.
    if (m_pending)
        parseNow(true);
}
