/*
 * Turns a theme's stored values into fonts and inline styles sized in whole pixels. The sizes
 * handed out here are derived from pixelSize(), so a base font given in points scales the same way
 * as one given in pixels.
 */
#include "MarkdownTheme.h"

#include <algorithm>

#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

MarkdownTheme::MarkdownTheme(QObject *parent) : QObject(parent)
{
    // The font database needs a QGuiApplication; under a plain core application the default QFont
    // and the fallback family below are used.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        m_monospaceFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }
    if (m_monospaceFamily.isEmpty())
        m_monospaceFamily = QStringLiteral("monospace");
    m_font.setPixelSize(14);
}

qreal MarkdownTheme::pixelSize() const
{
    if (m_font.pixelSize() > 0)
        return m_font.pixelSize();
    // QFont reports -1 for the unit it was not set in. Points convert at 96 dpi, so 12 pt gives 16
    // px.
    return m_font.pointSizeF() > 0 ? m_font.pointSizeF() * 96.0 / 72.0 : 14.0;
}

QFont MarkdownTheme::textFont(qreal scale, int weight) const
{
    QFont font = m_font;
    // QFont rejects a pixel size of 0, hence the floor of 1. With a 14 px body, scale 1.6 gives
    // 22.4, rounded to 22.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize() * scale))));
    if (weight >= 0)
        font.setWeight(QFont::Weight(weight));
    return font;
}

MarkdownInlineStyle MarkdownTheme::inlineStyle() const
{
    MarkdownInlineStyle s;
    s.monospaceFamily = m_monospaceFamily;
    s.inlineCodePixelSize = int(std::lround(pixelSize() * m_inlineCodeScale));
    s.inlineCodeColor = m_inlineCodeColor;
    s.inlineCodeBackground = m_inlineCodeBackground;
    s.linkColor = m_linkColor;
    s.linkUnderline = m_linkUnderline;
    s.strongWeight = m_strongWeight;
    return s;
}
