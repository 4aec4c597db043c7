/*
 * Reads each advert field on its own, so an absent value empties only that field;
 * AdvertConfiguration::decode() then asks isUsable() whether to keep the advert.
 */
#include "AdvertContent.h"

#include "RemoteValue.h"

AdvertContent AdvertContent::decode(const QJsonObject &object)
{
    using namespace RemoteValue;
    AdvertContent a;
    a.advertActionURL = text(object.value(QLatin1String("advertActionURL"))).value_or(QString());
    a.advertImageURL = text(object.value(QLatin1String("advertImageURL"))).value_or(QString());
    a.advertTitle = text(object.value(QLatin1String("advertTitle"))).value_or(QString());
    a.advertSubTitle = text(object.value(QLatin1String("advertSubTitle"))).value_or(QString());
    a.countries = textList(object.value(QLatin1String("countries"))).value_or(QStringList());
    return a;
}
