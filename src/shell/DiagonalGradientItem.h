#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// A linear gradient from the item's top-left corner to its bottom-right one, its lines of
// equal colour square to that diagonal, through `colors` at even steps. Drawn once per size
// and colours, and kept only as the scene graph's texture.
class DiagonalGradientItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY colorsChanged)

public:
    // Device pixels of the item to a pixel of its picture, along each side.
    static constexpr qreal pictureStep = 4;

    explicit DiagonalGradientItem(QQuickItem *parent = nullptr);

    // The gradient on a picture of the given size (premultiplied ARGB), or none.
    static QImage render(const QSize &pixels, const QList<QColor> &colors);

    QVariantList colors() const { return m_colors; }
    void setColors(const QVariantList &colors);

signals:
    void colorsChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QList<QColor> stops() const;

    QVariantList m_colors;
    QSize m_renderedPixels;
    QList<QColor> m_renderedStops;
};
