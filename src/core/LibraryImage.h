#pragma once

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One sample prompt of the image generator's library (node "LibraryImages/Images").
class LibraryImage {
    Q_GADGET
    QML_VALUE_TYPE(libraryImage)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString prompt MEMBER prompt)
    Q_PROPERTY(QString url MEMBER url)
public:
    // "library_<position>_<hash of url>"; the hash is seeded per process, so ids are
    // stable only within one run and are never stored.
    QString id;
    QString prompt; // never blank, kept as delivered
    QString url;    // parses as a URL, kept as delivered

    // The value under "Images": a list, or an object taken in natural key order. Entries
    // without a usable prompt and url are left out; nothing else fails.
    static QList<LibraryImage> decodeList(const QJsonValue &value);

    bool operator==(const LibraryImage &) const = default;
};
