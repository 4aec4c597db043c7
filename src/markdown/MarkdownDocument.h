#pragma once

#include "markdown/MarkdownBlockModel.h"
#include "markdown/MarkdownCellWidths.h"
#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownTableColumns.h"
#include "markdown/MarkdownTheme.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class FrameSource;

// A Markdown text as a model of blocks for MarkdownView.
//
// It takes the whole text on every change but parses at most once per frame: the text it is
// made with is parsed at once (so a new view has its size and content from the start; made
// in C++, its first text), later changes wait for the next frame of its FrameSource and are
// parsed together. Blocks that did not change keep their rows, so their delegates are not
// rebuilt. While text comes in, a frame parses at most about parseShare characters more of it
// (up to a line end) and adds at most rowBudget blocks (children counted) to the model,
// leaving the rest to the next frames, so that a burst of text does not make one long frame.
// A backlog of more than eight times that (a flood) is taken an eighth at a time, up to
// sixteen times as much a frame.
class MarkdownDocument : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(MarkdownTheme *theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(MarkdownBlockModel *blocks READ blocks CONSTANT)
    Q_PROPERTY(bool updatePending READ updatePending NOTIFY updatePendingChanged)
    Q_PROPERTY(bool opensLinks READ opensLinks WRITE setOpensLinks NOTIFY opensLinksChanged)

public:
    explicit MarkdownDocument(QObject *parent = nullptr);
    ~MarkdownDocument() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    // Gives a new text, not the one shown going on (another answer, another message): once it
    // is parsed, its blocks get new views, so nothing a view kept for the text before (its
    // scroll across, its selection, a table's widths, its colours) carries over.
    void replaceText(const QString &text);
    // Adds to the end of the text (a streamed reply): the text is not copied and only what
    // was added is converted for the parser.
    void appendText(QStringView more);
    // Null means the default theme.
    MarkdownTheme *theme() const { return m_theme; }
    void setTheme(MarkdownTheme *theme);
    MarkdownBlockModel *blocks() const { return m_model; }
    // Text not yet parsed, or parsed blocks not yet all in the model.
    bool updatePending() const { return m_pending || m_rowsPending; }
    bool opensLinks() const { return m_opensLinks; }
    void setOpensLinks(bool opens);

    // Where the frames come from; the shared animation-driven source unless a test steps
    // its own. Not owned.
    void setFrameSource(FrameSource *source);
    int parseCount() const { return m_parseCount; }
    // Bytes handed to the Markdown parser so far: what the parses have cost.
    qsizetype parsedBytesForTesting() const { return m_parser.fedBytesForTesting(); }
    // How much of the text the blocks show: all of it once nothing is pending.
    qsizetype parsedLength() const { return m_parsedLength; }
    static constexpr int rowBudget = 24;
    static constexpr qsizetype parseShare = 8192;
    // A backlog of rows is added at least an eighth at a time, up to this many rows a frame.
    static constexpr qsizetype backlogRows = 8;

    // Parses a pending change now (before copying or measuring, say).
    Q_INVOKABLE void flush();
    // A click on a link: reported, and opened in the default browser when opensLinks is on,
    // but only for an http(s) address with a host.
    Q_INVOKABLE void activateLink(const QString &link);
    // The pointer over one of this text's blocks: a hand over a link, else the block's own
    // (an I-beam where its text can be selected). One call per hover change, instead of a
    // pointer handler object in every block.
    Q_INVOKABLE void pointAtLink(QQuickItem *text, const QString &link) const;
    // The widths shared by the pieces of the long table that begins at `tableOffset`: made
    // on first asking, kept with the document, emptied once a replaced text shows.
    Q_INVOKABLE MarkdownTableColumns *tableColumns(qint64 tableOffset);

    void classBegin() override;
    void componentComplete() override;

signals:
    void textChanged();
    void themeChanged();
    void updatePendingChanged();
    void opensLinksChanged();
    void linkActivated(const QString &link);
    // The blocks of a text given by replaceText() took the place of the ones before.
    void startedOver();

private:
    void scheduleParse();
    void requestFrame();
    void onFrame();
    void parseNow(bool whole);
    void addRows(bool whole);
    // What a frame takes of a backlog, at least `least`.
    static qsizetype shareOf(qsizetype backlog, qsizetype least);
    int rowShare() const;
    void setPending(bool pending);
    void setRowsPending(bool pending);
    void themeValuesChanged();
    void forgetReplacedTables();
    // The pieces of long tables among blocks[from..] widen their tables' columns to their
    // cells, whether or not a view made them.
    void learnTableWidths(const QList<MarkdownBlock> &blocks, qsizetype from);
    void learnTableWidths(const MarkdownBlock &block);
    MarkdownTheme *effectiveTheme() const;

    QString m_text;
    QPointer<MarkdownTheme> m_theme;
    MarkdownBlockModel *m_model;
    MarkdownParser m_parser;
    QHash<qint64, MarkdownTableColumns *> m_tableColumns;
    // Each long table's column widths from the cells of all its pieces parsed so far.
    QHash<qint64, QList<qreal>> m_learnedWidths;
    MarkdownCellWidths m_cellWidths;
    bool m_learnAgain = true;      // the next parse learns the widths of all its blocks
    bool m_tablesReplaced = false; // the text was replaced: the widths go once it shows
    bool m_startOver = false;      // the next parse makes every row anew
    QPointer<FrameSource> m_frameSource;
    qsizetype m_grownFrom = 0; // text only appended to after this length since the last parse
    qsizetype m_parsedLength = 0;
    bool m_pending = false;     // text not parsed yet
    bool m_rowsPending = false; // parsed blocks not all in the model yet
    bool m_frameRequested = false;
    bool m_complete = true;
    bool m_madeByQml = false;
    bool m_opensLinks = true;
    int m_parseCount = 0;
};
