#pragma once

#include "backend/RemoteImageCache.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The loading state of one remote image for RemoteImage.qml: give it an address, show
// `localUrl` once `status` is Ready. Addresses that are not http(s) with a host end in
// Error at once, without any request.
class RemoteImageSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QUrl localUrl READ localUrl NOTIFY statusChanged)
    Q_PROPERTY(bool animated READ animated NOTIFY statusChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY statusChanged)

public:
    enum Status {
        Null,
        Loading,
        Ready,
        Error
    };
    Q_ENUM(Status)

    explicit RemoteImageSource(QObject *parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    Status status() const { return m_status; }
    QUrl localUrl() const { return m_localUrl; }
    bool animated() const { return m_animated; }
    QString errorString() const { return m_error; }

    // Another cache than the shared one (tests). Not owned.
    void setCache(RemoteImageCache *cache) { m_cache = cache; }

signals:
    void urlChanged();
    void statusChanged();

private:
    RemoteImageCache &cache() const;
    void load();
    void set(Status status, const QUrl &localUrl, bool animated, const QString &error);

    QString m_url;
    Status m_status = Null;
    QUrl m_localUrl;
    bool m_animated = false;
    QString m_error;
    QPointer<RemoteImageCache> m_cache;
    QPointer<RemoteImageJob> m_job;
};
