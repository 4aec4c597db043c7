#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QPainter;

// An item that shows the blurred picture of a shape it draws, such as a soft shadow: the shape
// is drawn `margin` inside the item, moved by `offsetX`/`offsetY`, blurred by `blur` (the
// canvas meaning: a Gaussian of deviation blur / 2) and filled with `color`. The picture is made
// once per size and setting by three box passes, which costs a small fraction of what the scene
// graph's canvas takes for the same blur on the processor, and is kept only as the scene
// graph's texture. Each kind of item adds its shape's own settings and draws the shape.
class BlurredPictureItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(qreal offsetX READ offsetX WRITE setOffsetX NOTIFY changed)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    // What every picture is made from besides its shape.
    struct Picture {
        QSize size;       // in device pixels
        qreal margin = 0; // from the picture's edges to the shape
        qreal blur = 0;   // as a canvas's shadowBlur
        QPointF offset;   // where the picture falls from the shape
        QColor color;     // its colour and opacity where the shape is full
        qreal scale = 1;  // device pixels per point

        bool operator==(const Picture &) const = default;
    };

    // The blurred shape alone on a transparent picture (premultiplied ARGB): `drawShape` paints
    // its coverage in points, margin and offset included, onto a painter of picture.size device
    // pixels. Empty for an empty size.
    static QImage render(const Picture &picture,
                         const std::function<void(QPainter &painter)> &drawShape);

    qreal margin() const { return m_picture.margin; }
    void setMargin(qreal margin);
    qreal blur() const { return m_picture.blur; }
    void setBlur(qreal blur);
    qreal offsetX() const { return m_picture.offset.x(); }
    void setOffsetX(qreal offset);
    qreal offsetY() const { return m_picture.offset.y(); }
    void setOffsetY(qreal offset);
    QColor color() const { return m_picture.color; }
    void setColor(const QColor &color);

signals:
    void changed();

protected:
    BlurredPictureItem(const QColor &color, QQuickItem *parent);

    // Sets one of the shape's own settings; the picture is made again for the next frame.
    template <class T> void set(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        m_stale = true;
        emit changed();
        update();
    }
    // The picture of the item's shape with these settings, at the item's size and scale.
    virtual QImage draw(const Picture &picture) const = 0;

    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    Picture m_picture;
    Picture m_rendered;
    bool m_stale = true; // a shape's own setting changed since the picture was made
};
