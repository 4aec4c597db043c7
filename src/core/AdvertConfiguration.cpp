/*
 * Turns the remote JSON into a list of usable adverts with display settings, and picks the advert
 * for a region. Codes are compared trimmed and in lower case, and among several adverts that fit,
 * the earliest in the list wins. contentFor() wraps the same choice for QML.
 */
#include "AdvertConfiguration.h"

#include "RemoteValue.h"

namespace {

QString normalised(const QString &code)
{
    return code.trimmed().toLower();
}

// The code passed in must already be normalised; only the adverts' countries are normalised here.
std::optional<AdvertContent> firstListing(const QList<AdvertContent> &adverts, const QString &code)
{
    for (const AdvertContent &advert : adverts)
        for (const QString &country : advert.countries)
            if (normalised(country) == code)
                return advert;
    return std::nullopt;
}

} // namespace

AdvertConfiguration AdvertConfiguration::decode(const QJsonObject &object)
{
    using namespace RemoteValue;
    AdvertConfiguration c;
    for (const QJsonObject &entry : objectList(object.value(QLatin1String("adverts")))) {
        const AdvertContent advert = AdvertContent::decode(entry);
        if (advert.isUsable())
            c.adverts.append(advert);
    }
    c.advertButtonText = text(object.value(QLatin1String("advertButtonText"))).value_or(QString());
    // These fallbacks repeat the member defaults in the header; change both together.
    c.showHeadings = boolean(object.value(QLatin1String("showHeadings"))).value_or(true);
    c.showTextButton = boolean(object.value(QLatin1String("showTextButton"))).value_or(false);
    c.showAdvert = boolean(object.value(QLatin1String("showAdvert"))).value_or(false);
    return c;
}

std::optional<AdvertContent>
AdvertConfiguration::content(const std::optional<QString> &regionCode) const
{
    if (regionCode) {
        if (auto specific = firstListing(adverts, normalised(*regionCode)))
            return specific;
    }
    // Reached only when no advert names the region, so a specific advert wins even if one for
    // "all" stands before it.
    return firstListing(adverts, QStringLiteral("all"));
}

QVariantList AdvertConfiguration::advertList() const
{
    QVariantList list;
    list.reserve(adverts.size());
    for (const AdvertContent &a : adverts)
        list.append(QVariant::fromValue(a));
    return list;
}

QVariant AdvertConfiguration::contentFor(const QVariant &regionCode) const
{
    std::optional<QString> code;
    // Without this test a null region would become an empty string and be looked up as a code.
    if (regionCode.isValid() && !regionCode.isNull())
        code = regionCode.toString();
    const auto found = content(code);
    return found ? QVariant::fromValue(*found) : QVariant();
}
