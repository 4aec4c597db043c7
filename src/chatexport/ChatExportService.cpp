/*
 * Turns one chat into Markdown, plain text or PDF bytes and saves them where the user chooses.
 * exportChat() drives this: it asks for a location, builds the bytes, hands them to a file writer
 * and reports the outcome as an ExportResult. The text formats collect lines and join them; the
 * PDF goes from styled pieces through a QTextDocument to frames of laid-out lines, painted one
 * frame per page. Two static slots can replace the writer and the PDF renderer, and a replacement
 * holds for later exports until it is reset.
 */
#include "ChatExportService.h"

#include "core/Clock.h"
#include "core/Graphemes.h"
#include "platform/FileWriter.h"
#include "platform/SaveDialogService.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <unicode/udat.h>
#include <unicode/uloc.h>

#include <vector>

namespace ChatExportService {

namespace {

// The speaker names written into every export, never translated.
const QString userName = QStringLiteral("You");
const QString assistantName = QStringLiteral("Brindle");

// US Letter in points, with a 54 pt margin on every side.
constexpr qreal pageWidth = 612;
constexpr qreal pageHeight = 792;
constexpr qreal pageMargin = 54;
constexpr qreal frameWidth = pageWidth - 2 * pageMargin;   // 504
constexpr qreal frameHeight = pageHeight - 2 * pageMargin; // 684
constexpr qreal lineSpacing = 4;
constexpr qreal paragraphSpacing = 8;

// An empty slot means FileWriter::standard(); exportChat() makes that choice at each export.
std::shared_ptr<FileWriter> &writerSlot()
{
    static std::shared_ptr<FileWriter> writer;
    return writer;
}

// An empty function means exportAsPDF() does the rendering.
std::function<QByteArray(const RecentChat &)> &pdfRendererSlot()
{
    static std::function<QByteArray(const RecentChat &)> renderer;
    return renderer;
}

QString speakerName(const ChatMessage &message)
{
    return message.role == ChatMessage::MessageRole::user ? userName : assistantName;
}

// A missing title shows the address; an empty one stays empty.
QString citationTitle(const WSCitation &citation)
{
    return citation.title.value_or(citation.url);
}

// LC_ALL, then LC_TIME, then LANG, as the C library picks the locale of dates.
QLocale systemTimeLocale()
{
    for (const char *variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        // An empty variable counts as unset. With LC_ALL unset, LC_TIME=de_DE.UTF-8 and
        // LANG=en_US.UTF-8, dates come out German.
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return QLocale(name);
    }
    return QLocale::system();
}

// Qt's own long date carries the weekday, so this is used only when ICU has no answer.
QString qtFormattedDate(const ExportDate &date)
{
    const QDateTime local =
        date.timeZone.isValid() ? date.moment.toTimeZone(date.timeZone) : date.moment;
    return date.locale.toString(local.date(), QLocale::LongFormat) + QLatin1Char(' ') +
           date.locale.toString(local.time(), QLocale::ShortFormat);
}

// --- PDF ---

enum class PieceStyle {
    title,
    label,
    body,
    secondary,
    plain
};

// A run of text in one style. It is not a paragraph: it may hold several line breaks, and a
// paragraph may continue into the next piece.
struct Piece {
    QString text;
    PieceStyle style;
};

// The desktop's sans serif, not the app's typeface: the file is read outside the app.
QString fontFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QTextCharFormat charFormat(PieceStyle style, const QString &family)
{
    QFont font(family);
    font.setPointSizeF(style == PieceStyle::title ? 18 : 12);
    font.setWeight(style == PieceStyle::title   ? QFont::Bold
                   : style == PieceStyle::label ? QFont::DemiBold
                                                : QFont::Normal);
    // No cosmetic shaping: the font's ligatures would make text copied or searched in the
    // PDF differ from what was written ("tt" in "https" came out as one glyph). Scripts
    // that need shaping still get it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    QTextCharFormat format;
    format.setFont(font);
    // The desktop's secondary label colour on white.
    format.setForeground(style == PieceStyle::secondary ? QColor(0x80, 0x80, 0x80)
                                                        : QColor(Qt::black));
    return format;
}

QTextBlockFormat blockFormat(PieceStyle style)
{
    QTextBlockFormat format;
    // Plain is the style of the empty paragraph after each message, which keeps Qt's default
    // spacing. The other styles get a bottom margin of 4 + 8 = 12 pt.
    if (style != PieceStyle::plain) {
        // 4 pt between lines and 8 pt after a paragraph; Qt adds the line distance only
        // between a paragraph's own lines, so its last line gets it through the margin.
        format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
        format.setBottomMargin(lineSpacing + paragraphSpacing);
    }
    return format;
}

std::vector<Piece> pdfPieces(const RecentChat &chat)
{
    const QString br = QStringLiteral("\n");
    std::vector<Piece> pieces;
    // The first break ends the title; the second makes an empty paragraph below it, spaced in the
    // title's style.
    pieces.push_back({chat.title + br + br, PieceStyle::title});
    for (const ChatMessage &message : chat.messages) {
        pieces.push_back({speakerName(message) + QStringLiteral(":") + br, PieceStyle::label});
        pieces.push_back({message.content + br, PieceStyle::body});
        for (const PastedTextAttachment &pasted : message.pastedTexts) {
            // The piece before this one already ended its paragraph, so the leading break yields
            // an empty paragraph above the heading. The "Sources:" piece below works the same way.
            pieces.push_back({br + pasted.title + QStringLiteral(":") + br, PieceStyle::label});
            pieces.push_back({pasted.content + br, PieceStyle::secondary});
        }
        if (!message.citations.isEmpty()) {
            QStringList lines;
            for (const WSCitation &citation : message.citations)
                lines.append(QStringLiteral("  - ") + citationTitle(citation) +
                             QStringLiteral(": ") + citation.url);
            pieces.push_back({br + QStringLiteral("Sources:") + br + lines.join(br) + br,
                              PieceStyle::secondary});
        }
        pieces.push_back({br, PieceStyle::plain});
    }
    return pieces;
}

// Lays the pieces into the document, one block per paragraph. A paragraph takes its spacing
// from its first character, or from its break when it is empty; the break after the last
// paragraph opens nothing.
void fillDocument(QTextDocument &document, const std::vector<Piece> &pieces)
{
    const QString family = fontFamily();
    QTextCursor cursor(&document);
    bool paragraphEmpty = true;
    // A break is held back until something follows it, so the last one opens no empty block. The
    // pieces "A\n" and "\nB" give three blocks: "A", an empty one and "B".
    bool pendingBreak = false;
    auto startParagraphIfNeeded = [&](PieceStyle style) {
        if (pendingBreak) {
            cursor.insertBlock();
            pendingBreak = false;
            paragraphEmpty = true;
        }
        if (paragraphEmpty) {
            // insertBlock() carries the previous block's formats over, so each paragraph sets its
            // own. Clearing paragraphEmpty then keeps later pieces in the same paragraph from
            // changing its spacing.
            cursor.setBlockFormat(blockFormat(style));
            // An empty paragraph has no characters to carry a font, so its height comes from this
            // format.
            cursor.setBlockCharFormat(charFormat(style, family));
            paragraphEmpty = false;
        }
    };
    for (const Piece &piece : pieces) {
        QString text = piece.text;
        // The pair must go first: replacing a lone carriage return earlier would turn each "\r\n"
        // into two breaks. Any separator left in the text would make insertText() open blocks that
        // pendingBreak knows nothing about.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            if (!paragraphs[i].isEmpty()) {
                startParagraphIfNeeded(piece.style);
                cursor.insertText(paragraphs[i], charFormat(piece.style, family));
            }
            // Each part but the last was followed by a break. An empty part still starts its
            // paragraph here, which is how blank lines survive.
            if (i + 1 < paragraphs.size()) {
                startParagraphIfNeeded(piece.style);
                pendingBreak = true;
            }
        }
    }
}

// A QTextLine is only a handle into its block's layout, so the document must outlive the placed
// lines and stay unchanged until they are painted.
struct PlacedLine {
    QTextLine line;
    QPointF layoutOrigin; // of the line's block, in document coordinates
};

struct Frame {
    qreal top = 0; // in document coordinates
    std::vector<PlacedLine> lines;
};

// Fills frames of the page's text area one after another: a line that would cross the
// bottom of a frame starts the next one, and every frame holds at least one line.
std::vector<Frame> paginate(const QTextDocument &document)
{
    std::vector<Frame> frames;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextLayout *layout = block.layout();
        const QPointF origin = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qreal top = origin.y() + line.y();
            // The empty check comes first because back() needs a frame. In a frame with top 0, a
            // 14 pt line at 676 would end at 690, past 684, so it opens a new frame with top 676.
            // A line taller than a whole frame gets one to itself by the same test.
            if (frames.empty())
                frames.push_back({0, {}});
            else if (top + line.height() - frames.back().top > frameHeight)
                frames.push_back({top, {}});
            frames.back().lines.push_back({line, origin});
        }
    }
    return frames;
}

// Empty bytes stand for a failure at any step, and exportChat() turns them into an error. The
// document is declared before the frames that point into it and so outlives them.
QByteArray renderPDF(const RecentChat &chat)
{
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QPdfWriter writer(&buffer);
    writer.setResolution(72); // one device unit is one point
    writer.setPageSize(QPageSize(QPageSize::Letter));
    // The margin is added by the painter's translation below; a page margin here would shift the
    // text a second time.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));

    QTextDocument document;
    // Text has to be measured at the writer's 72 dpi. With the screen's resolution, line widths
    // and heights would not be in points and would not match the 504 by 684 frame.
    document.documentLayout()->setPaintDevice(&writer);
    // Qt's default document margin would take room from the 504 pt text width.
    document.setDocumentMargin(0);
    document.setTextWidth(frameWidth);
    document.setDefaultFont(charFormat(PieceStyle::plain, fontFamily()).font());
    fillDocument(document, pdfPieces(chat));
    document.documentLayout()->documentSize(); // lays the whole text out

    const std::vector<Frame> frames = paginate(document);

    QPainter painter;
    if (!painter.begin(&writer))
        return {};
    painter.setPen(Qt::black);
    for (size_t page = 0; page < frames.size(); ++page) {
        // The writer already has its first page open when painting begins, so a new one is needed
        // only from the second frame on.
        if (page > 0 && !writer.newPage()) {
            painter.end();
            return {};
        }
        painter.save();
        // Moves the frame's top to the page margin: in a frame with top 676, a line at document
        // height 676 is drawn at 54 + 676 - 676 = 54. Without the save and restore around it, the
        // shifts would add up from page to page.
        painter.translate(pageMargin, pageMargin - frames[page].top);
        for (const PlacedLine &placed : frames[page].lines)
            placed.line.draw(&painter, placed.layoutOrigin);
        painter.restore();
    }
    if (!painter.end())
        return {};
    buffer.close();
    return data;
}

} // namespace

ExportDate ExportDate::current()
{
    const Clock &clock = Clock::system();
    return {clock.now(), systemTimeLocale(), clock.timeZone()};
}

QString formattedDate(const ExportDate &date)
{
    UErrorCode status = U_ZERO_ERROR;
    char localeId[ULOC_FULLNAME_CAPACITY] = {};
    // ICU has its own form of locale name: the tag "en-US" becomes "en_US".
    uloc_forLanguageTag(date.locale.bcp47Name().toLatin1().constData(), localeId, sizeof localeId,
                        nullptr, &status);
    if (U_FAILURE(status))
        return qtFormattedDate(date);

    const QString zone =
        date.timeZone.isValid() ? QString::fromLatin1(date.timeZone.id()) : QString();
    // ICU takes the time style before the date style, so this is a short time with a long date. A
    // null zone selects ICU's default time zone.
    UDateFormat *format =
        udat_open(UDAT_SHORT, UDAT_LONG, localeId,
                  zone.isEmpty() ? nullptr : reinterpret_cast<const UChar *>(zone.utf16()),
                  zone.isEmpty() ? 0 : int32_t(zone.size()), nullptr, 0, &status);
    if (U_FAILURE(status)) {
        udat_close(format);
        return qtFormattedDate(date);
    }
    // Both sides count milliseconds since 1970 in UTC; the zone comes in through the formatter.
    const UDate moment = UDate(date.moment.toMSecsSinceEpoch());
    QString text(64, Qt::Uninitialized);
    int32_t length = udat_format(format, moment, reinterpret_cast<UChar *>(text.data()),
                                 int32_t(text.size()), nullptr, &status);
    // On overflow ICU returns the length it needs, so the second call fits. The status must be
    // cleared first, because ICU functions do nothing when handed a failed one.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        text.resize(length);
        length = udat_format(format, moment, reinterpret_cast<UChar *>(text.data()),
                             int32_t(text.size()), nullptr, &status);
    }
    udat_close(format);
    if (U_FAILURE(status))
        return qtFormattedDate(date);
    // Cuts off the part of the buffer that was never filled.
    text.truncate(length);
    return text;
}

QString suggestedFileName(const QString &title, ChatExportFormat format)
{
    QString name = title;
    // A slash would be read as a directory separator. "Q1/Q2: plan" exported as PDF is offered as
    // "Q1-Q2- plan.pdf".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    // The second trim is for a cut that lands just after a space.
    name = Graphemes::left(name.trimmed(), 60).trimmed();
    return name + QLatin1Char('.') + fileExtension(format);
}

QString exportAsMarkdown(const RecentChat &chat, const ExportDate &date)
{
    // Empty entries turn into blank lines when the list is joined.
    QStringList lines{QStringLiteral("# ") + chat.title,
                      QString(),
                      QStringLiteral("*Exported on ") + formattedDate(date) + QStringLiteral("*"),
                      QString(),
                      QStringLiteral("---"),
                      QString()};
    for (const ChatMessage &message : chat.messages) {
        lines.append(QStringLiteral("**") + speakerName(message) + QStringLiteral("**:"));
        lines.append(QString());
        lines.append(message.content);
        for (const PastedTextAttachment &pasted : message.pastedTexts) {
            lines.append(QString());
            lines.append(QStringLiteral("**") + pasted.title + QStringLiteral(":**"));
            lines.append(QStringLiteral("```"));
            lines.append(pasted.content);
            lines.append(QStringLiteral("```"));
        }
        if (!message.citations.isEmpty()) {
            lines.append(QString());
            lines.append(QStringLiteral("Sources:"));
            for (const WSCitation &citation : message.citations)
                lines.append(QStringLiteral("- [") + citationTitle(citation) +
                             QStringLiteral("](") + citation.url + QStringLiteral(")"));
        }
        // The blank line before the rule is needed: in Markdown, dashes directly under a line of
        // text make that text a heading. The empty entry after it ends the file with a line break
        // when this is the last message.
        lines.append(QString());
        lines.append(QStringLiteral("---"));
        lines.append(QString());
    }
    return lines.join(QLatin1Char('\n'));
}

QString exportAsPlainText(const RecentChat &chat, const ExportDate &date)
{
    // The underline is sized by Graphemes::count(), as size() counts UTF-16 units and would give a
    // single emoji two signs or more. "Plans" gets "=====".
    QStringList lines{chat.title, QString(Graphemes::count(chat.title), QLatin1Char('=')),
                      QString(), QStringLiteral("Exported on ") + formattedDate(date), QString()};
    for (const ChatMessage &message : chat.messages) {
        lines.append(speakerName(message) + QStringLiteral(":"));
        lines.append(message.content);
        for (const PastedTextAttachment &pasted : message.pastedTexts) {
            lines.append(QString());
            lines.append(pasted.title + QStringLiteral(":"));
            lines.append(pasted.content);
        }
        if (!message.citations.isEmpty()) {
            lines.append(QString());
            lines.append(QStringLiteral("Sources:"));
            for (const WSCitation &citation : message.citations)
                lines.append(QStringLiteral("- ") + citationTitle(citation) + QStringLiteral(": ") +
                             citation.url);
        }
        lines.append(QString());
        lines.append(QString(40, QLatin1Char('-')));
        lines.append(QString());
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray exportAsPDF(const RecentChat &chat)
{
    // Takes no date, so the pages carry no "Exported on" line as the two text formats do.
    return renderPDF(chat);
}

ExportResult exportChat(const RecentChat &chat, ChatExportFormat format)
{
    // The location is asked for before any rendering, so cancelling costs no work. No path and an
    // empty path both count as cancelled.
    const std::optional<QString> location = SaveDialogService::shared()->chooseSaveLocation(
        suggestedFileName(chat.title, format), {fileExtension(format)});
    if (!location || location->isEmpty())
        return ExportResult::cancelled();

    QByteArray data;
    switch (format) {
    case ChatExportFormat::markdown:
        data = exportAsMarkdown(chat).toUtf8();
        break;
    case ChatExportFormat::plainText:
        data = exportAsPlainText(chat).toUtf8();
        break;
    case ChatExportFormat::pdf: {
        // A replacement renderer is held to the same rule as the built-in one: an empty result is
        // a failure, and nothing is written.
        const auto &renderer = pdfRendererSlot();
        data = renderer ? renderer(chat) : exportAsPDF(chat);
        // Text in a ".pdf" file would be a broken document reported as saved.
        if (data.isEmpty())
            return ExportResult::failure(QCoreApplication::translate(
                "ChatExportService", "The PDF document could not be created."));
        break;
    }
    }

    // The local shared_ptr keeps the writer alive through the write even if the slot is changed
    // meanwhile.
    const std::shared_ptr<FileWriter> writer = writerSlot() ? writerSlot() : FileWriter::standard();
    QString error;
    // The writer's own explanation is preferred; the general text steps in only when it left none.
    if (!writer->writeFileExplaining(*location, data, error)) {
        if (error.isEmpty())
            error =
                QCoreApplication::translate("ChatExportService", "The file could not be saved.");
        return ExportResult::failure(error);
    }
    // Only the name is reported, without its directory: "/tmp/Plans.pdf" gives "Plans.pdf".
    return ExportResult::success(QFileInfo(*location).fileName());
}

void setFileWriterForTesting(std::shared_ptr<FileWriter> writer)
{
    // Passing null brings the standard writer back.
    writerSlot() = std::move(writer);
}

void setPdfRendererForTesting(std::function<QByteArray(const RecentChat &)> renderer)
{
    pdfRendererSlot() = std::move(renderer);
}

// The slots are static, so without this a replacement would stay in force for the rest of the
// process.
void resetForTesting()
{
    writerSlot().reset();
    pdfRendererSlot() = nullptr;
}

} // namespace ChatExportService
