#pragma once

#include "AdvertContent.h"

#include <QJsonObject>
#include <QList>
#include <QVariant>
#include <optional>

// The remote adverts (node "AdvertConfiguration") and how the advert strip shows them.
class AdvertConfiguration {
    Q_GADGET
    QML_VALUE_TYPE(advertConfiguration)
    Q_PROPERTY(QVariantList adverts READ advertList)
    Q_PROPERTY(QString advertButtonText MEMBER advertButtonText)
    Q_PROPERTY(bool showHeadings MEMBER showHeadings)
    Q_PROPERTY(bool showTextButton MEMBER showTextButton)
    Q_PROPERTY(bool showAdvert MEMBER showAdvert)
public:
    QList<AdvertContent> adverts;
    QString advertButtonText;
    bool showHeadings = true;
    bool showTextButton = false;
    bool showAdvert = false; // master switch

    // Never fails. Adverts without an image or without countries are dropped.
    static AdvertConfiguration decode(const QJsonObject &object);

    // The first advert listing the region (trimmed, any case); else the first listing "all".
    std::optional<AdvertContent> content(const std::optional<QString> &regionCode) const;

    QVariantList advertList() const;
    // For views: a null or undefined region means none; the answer is undefined when no
    // advert fits.
    Q_INVOKABLE QVariant contentFor(const QVariant &regionCode) const;

    bool operator==(const AdvertConfiguration &) const = default;
};
