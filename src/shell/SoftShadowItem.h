#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The soft shadow a rounded card casts, drawn without the card: the card's shape sits `margin`
// inside the item on every side, is moved by `offsetX`/`offsetY` and blurred by `blur` (the
// canvas meaning: a Gaussian of deviation blur / 2). The blurred picture is made once per
// size and setting by three box passes, which costs a small fraction of what the scene
// graph's canvas takes for the same shadow on the processor. The picture is kept only as the
// scene graph's texture.
class SoftShadowItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(qreal offsetX READ offsetX WRITE setOffsetX NOTIFY changed)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    struct Shape {
        QSize size;       // the picture, in device pixels
        qreal margin = 0; // from the picture's edges to the card
        qreal radius = 0; // the card's corners
        qreal blur = 0;   // as a canvas's shadowBlur
        QPointF offset;   // where the shadow falls from the card
        QColor color;     // its colour and opacity where it is full
        qreal scale = 1;  // device pixels per point

        bool operator==(const Shape &) const = default;
    };

    explicit SoftShadowItem(QQuickItem *parent = nullptr);

    // The shadow alone on a transparent picture (premultiplied ARGB).
    static QImage render(const Shape &shape);
    // The shadow of any shape: its coverage (Format_Alpha8, in device pixels, already where
    // the shadow falls) blurred by `blur` points at `scale` device pixels per point, in color.
    static QImage shadowOf(const QImage &coverage, qreal blur, qreal scale, const QColor &color);

    qreal margin() const { return m_shape.margin; }
    void setMargin(qreal margin);
    qreal radius() const { return m_shape.radius; }
    void setRadius(qreal radius);
    qreal blur() const { return m_shape.blur; }
    void setBlur(qreal blur);
    qreal offsetX() const { return m_shape.offset.x(); }
    void setOffsetX(qreal offset);
    qreal offsetY() const { return m_shape.offset.y(); }
    void setOffsetY(qreal offset);
    QColor color() const { return m_shape.color; }
    void setColor(const QColor &color);

signals:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    template <class T> void set(T &field, const T &value);

    Shape m_shape;
    Shape m_rendered;
};
