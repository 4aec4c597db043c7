#pragma once

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// One remote advert.
class AdvertContent {
    Q_GADGET
    QML_VALUE_TYPE(advertContent)
    Q_PROPERTY(QString advertActionURL MEMBER advertActionURL)
    Q_PROPERTY(QString advertImageURL MEMBER advertImageURL)
    Q_PROPERTY(QString advertTitle MEMBER advertTitle)
    Q_PROPERTY(QString advertSubTitle MEMBER advertSubTitle)
    Q_PROPERTY(QStringList countries MEMBER countries)
public:
    QString advertActionURL;
    QString advertImageURL;
    QString advertTitle;
    QString advertSubTitle;
    QStringList countries; // region codes; "all" (any case) matches every region

    // Field by field with empty defaults; never fails.
    static AdvertContent decode(const QJsonObject &object);
    // An advert needs an image and at least one country to be shown anywhere.
    bool isUsable() const { return !advertImageURL.isEmpty() && !countries.isEmpty(); }

    bool operator==(const AdvertContent &) const = default;
};
