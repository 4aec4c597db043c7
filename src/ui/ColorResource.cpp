/*
 * Holds a constant table of light and dark values and answers colour look-ups from it, by index or
 * by name. The name look-up finds the row, then hands its index to the other overload, so the rows
 * must stand in the order of Name. The one piece of state is the current mode; changing it emits
 * colorsChanged, on which the bound colour properties are read again.
 */
#include "ColorResource.h"

#include "core/Publish.h"

#include <algorithm>

#include <QJSEngine>
#include <QQmlEngine>

namespace {

// Both values are 0xAARRGGBB: 0x1A1E2226 has alpha 0x1A, 26 of 255, about a tenth.
struct Entry {
    const char *name;
    QRgb light;
    QRgb dark;
};

// Warm ivory surfaces with an ember accent. Text on accent fills stays white and the
// backdrop black in both modes; every other colour has its own dark value.
constexpr std::array<Entry, ColorResource::NameCount> palette = {{
    {"brandBase", 0xFFD9622B, 0xFFE97A43},
    {"brandSecondary", 0xFFEE9B3D, 0xFFF3AE55},
    {"ivoryDark", 0xFFF4F1EB, 0xFF141517},
    {"ivoryMedium", 0xFFFFFDFA, 0xFF1E2023},
    {"ivoryLight", 0xFFE9E4DB, 0xFF2B2E32},
    {"slateLight", 0xFF1E2226, 0xFFEDEEF0},
    {"cloudMedium", 0xFF5C636B, 0xFFA5AAB2},
    {"cloudLight", 0xFF99A0A8, 0xFF6C727B},
    {"cloudDark", 0xFF474D55, 0xFF9096A0},
    {"miscBorder", 0xFFE0DAD0, 0xFF2F3237},
    {"miscError", 0xFFD23B3B, 0xFFEF5350},
    {"miscWhite", 0xFFFFFFFF, 0xFFFFFFFF},
    {"miscBlack", 0xFF000000, 0xFF000000},
    {"opacityBase10", 0x1A1E2226, 0x1AEDEEF0},
}};

} // namespace

ColorResource::ColorResource(QObject *parent) : QObject(parent) {}

ColorResource *ColorResource::instance()
{
    static ColorResource *resource = new ColorResource;
    return resource;
}

ColorResource *ColorResource::create(QQmlEngine *, QJSEngine *)
{
    ColorResource *resource = instance();
    // Without this the QML engine could take ownership and delete the object that instance() keeps
    // handing out.
    QJSEngine::setObjectOwnership(resource, QJSEngine::CppOwnership);
    return resource;
}

QStringList ColorResource::colorNames()
{
    QStringList names;
    for (const Entry &e : palette)
        names.append(QString::fromLatin1(e.name));
    return names;
}

QColor ColorResource::value(Name name, AppearanceMode::Value mode)
{
    if (name < 0 || name >= NameCount)
        return {};
    const Entry &e = palette[static_cast<std::size_t>(name)];
    // fromRgba keeps the alpha byte; the plain QRgb constructor would make opacityBase10 opaque.
    return QColor::fromRgba(mode == AppearanceMode::Dark ? e.dark : e.light);
}

QColor ColorResource::value(const QString &name, AppearanceMode::Value mode)
{
    for (std::size_t i = 0; i < palette.size(); ++i) {
        if (name == QLatin1String(palette[i].name))
            return value(static_cast<Name>(i), mode);
    }
    return {};
}

void ColorResource::setAppearanceMode(AppearanceMode::Value mode)
{
    // An enum can carry a number outside its named values, so anything else leaves the mode as it
    // was.
    if (mode != AppearanceMode::Light && mode != AppearanceMode::Dark)
        return;
    if (publish(m_mode, mode, this, &ColorResource::appearanceModeChanged))
        emit colorsChanged();
}

QColor ColorResource::color(const QString &name) const
{
    return value(name, m_mode);
}

QColor ColorResource::withOpacity(const QColor &color, qreal opacity) const
{
    // NaN and negative opacities count as fully transparent.
    const qreal factor = opacity >= 0.0 ? std::min<qreal>(opacity, 1.0) : 0.0;
    QColor c = color;
    // Multiplies rather than replaces: alpha 0.5 at opacity 0.2 gives 0.1.
    c.setAlphaF(c.alphaF() * factor);
    return c;
}

void ColorResource::resetForTesting()
{
    setAppearanceMode(AppearanceMode::defaultValue);
}
