/*
 * Builds the count label and the fixed-pitch font for pasted text. The map overload and the QML
 * entry both end in the label function that takes two numbers, so wording and digit grouping are
 * decided in one place.
 */
#include "PastedTextFormat.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QJSEngine>
#include <QJSValue>
#include <algorithm>

PastedTextFormat *PastedTextFormat::create(QQmlEngine *, QJSEngine *)
{
    static PastedTextFormat *instance = new PastedTextFormat;
    // Without this the QML engine would own the singleton and delete it on shutdown, leaving the
    // static pointer dangling for a later engine.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QString PastedTextFormat::formatNumber(qint64 n, const QLocale &locale)
{
    const QString text = locale.toString(n);
    return text.isEmpty() ? QString::number(n) : text;
}

QString PastedTextFormat::metadataLabel(qint64 characterCount, qint64 wordCount,
                                        const QLocale &locale)
{
    // In en_US, 12345 and 2100 give "12,345 characters · 2,100 words".
    return formatNumber(characterCount, locale) + QStringLiteral(" characters \u00B7 ") +
           formatNumber(wordCount, locale) + QStringLiteral(" words");
}

QString PastedTextFormat::metadataLabel(const QVariantMap &attachment, const QLocale &locale)
{
    return metadataLabel(attachment.value(QStringLiteral("characterCount")).toLongLong(),
                         attachment.value(QStringLiteral("wordCount")).toLongLong(), locale);
}

QFont PastedTextFormat::monospacedFont(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Some platforms (offscreen, minimal) hand back the general font here.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFont(QStringLiteral("monospace"));
        // If no family has that name, the hint steers font matching towards a fixed-pitch one.
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    }
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    // Qt rejects pixel sizes of zero or less, so 0 becomes 1.
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

QString PastedTextFormat::metadataLabelFor(const QVariant &attachment) const
{
    QVariant value = attachment;
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    return metadataLabel(value.toMap());
}
