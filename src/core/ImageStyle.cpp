/*
 * Holds the texts of the image styles in three parallel tables indexed by the enum value. title,
 * description and rawValue look a style up by position, and fromRawValue searches the raw values
 * for the way back. The enum and the three tables must change together, since a row out of step
 * gives a style the wrong text without an error.
 */
#include "ImageStyle.h"

#include <array>

namespace ImageStyle {

namespace {
// GalleryImage writes these into stored records, so renaming an entry makes records saved earlier
// load with no style.
constexpr std::array<const char *, 11> rawValues = {
    "anime",  "cyberpunk", "oilPainting", "pixelArt",  "realistic", "wood",
    "threeD", "fashion",   "product",     "editorial", "cartoon"};
constexpr std::array<const char *, 11> titles = {
    "Anime",        "Cyberpunk", "Oil painting", "Pixel Art", "Realistic", "Wood",
    "3D Character", "Fashion",   "Product",      "Editorial", "Cartoon"};
constexpr std::array<const char *, 11> descriptions = {
    "Japanese animation-inspired artwork with vibrant colors and expressive characters.",
    "Neon-lit futuristic treatment with high contrast and tech detail.",
    "Painterly texture with warm brush detail.",
    "Retro pixel-art rendering with crisp blocky detail.",
    "Clean photographic render with natural lighting.",
    "Carved wood material treatment with warm natural texture.",
    "Soft 3D model look with polished materials.",
    "Bold editorial color and dramatic styling.",
    "Clean studio product render with polished reflections.",
    "Graphic portrait treatment for magazine layouts.",
    "Playful proportions and friendly character design."};
} // namespace

QString title(Value style)
{
    // at() throws std::out_of_range for a value cast from outside the enum instead of reading past
    // the table.
    return QString::fromLatin1(titles.at(static_cast<size_t>(style)));
}

QString description(Value style)
{
    return QString::fromLatin1(descriptions.at(static_cast<size_t>(style)));
}

QList<Value> selectableStyles()
{
    return {Anime, Cyberpunk, OilPainting, PixelArt, Realistic, Wood};
}

QList<Value> allCases()
{
    QList<Value> cases;
    // Relies on the enum counting up from zero without gaps: index 2 becomes OilPainting.
    for (size_t i = 0; i < rawValues.size(); ++i)
        cases.append(static_cast<Value>(i));
    return cases;
}

QString rawValue(Value style)
{
    return QString::fromLatin1(rawValues.at(static_cast<size_t>(style)));
}

std::optional<Value> fromRawValue(const QString &raw)
{
    for (size_t i = 0; i < rawValues.size(); ++i) {
        // The match is exact and case-sensitive: "oilpainting" gives none.
        if (raw == QLatin1String(rawValues[i]))
            return static_cast<Value>(i);
    }
    return std::nullopt;
}

} // namespace ImageStyle
