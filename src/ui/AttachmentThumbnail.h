#pragma once

#include "core/ChatAttachment.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The thumbnail of one attached image, filling the item (aspect kept, overflow cut) inside a
// rounded rectangle. It is made off the GUI thread at twice the tile size each time the item
// is put on screen and has none yet; a cached one is shown at once. Taking the item off
// screen (hidden, out of its window, destroyed) drops a load still under way.
class AttachmentThumbnail : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // A map as the message list's attachments role gives it.
    Q_PROPERTY(
        QVariantMap attachment READ attachmentMap WRITE setAttachment NOTIFY attachmentChanged)
    // Side of the square tile in logical pixels; thumbnails are made at twice this.
    Q_PROPERTY(qreal size READ tileSize WRITE setTileSize NOTIFY tileSizeChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool hasThumbnail READ hasThumbnail NOTIFY thumbnailChanged)

public:
    explicit AttachmentThumbnail(QQuickItem *parent = nullptr);

    QVariantMap attachmentMap() const { return m_map; }
    void setAttachment(const QVariantMap &map);
    qreal tileSize() const { return m_size; }
    void setTileSize(qreal size);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    QImage thumbnail() const { return m_thumbnail; }
    // Identity of the latest load; a finished load is applied only while it still matches.
    QUuid loadToken() const { return m_loadToken; }
    // 0 while the size is not a finite positive number.
    int pixelSize() const;

    void paint(QPainter *painter) override;

signals:
    void attachmentChanged();
    void tileSizeChanged();
    void radiusChanged();
    void thumbnailChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    bool isOnScreen() const;
    void sourceChanged();
    void load();
    void cancelLoad() { m_loadToken = QUuid::createUuid(); }
    void setThumbnail(const QImage &image);

    QVariantMap m_map;
    ChatAttachment m_attachment;
    qreal m_size = 80;
    qreal m_radius = 8;
    QImage m_thumbnail;
    QUuid m_loadToken = QUuid::createUuid();
    // What the current thumbnail (or load) was made from.
    QString m_sourceIdentity;
};
