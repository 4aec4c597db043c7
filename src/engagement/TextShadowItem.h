#pragma once

#include <QColor>
#include <QFont>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The soft shadow of one line of text, drawn without the text: `text` in `font`, cut with an
// ellipsis to the item's width less `margin` on each side, its top-left `margin` inside the
// item, moved by `offsetY` and blurred by `blur` (as a canvas's shadowBlur). Place it below
// the Text it shadows, reaching `margin` beyond it on every side; the picture is made once per
// text, size and setting.
class TextShadowItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    struct Shadow {
        QString text;
        QFont font;
        QSize size;       // the picture, in device pixels
        qreal margin = 0; // from the picture's edges to the text's box
        qreal blur = 0;
        qreal offsetY = 0;
        QColor color;
        qreal scale = 1; // device pixels per point

        bool operator==(const Shadow &) const = default;
    };

    explicit TextShadowItem(QQuickItem *parent = nullptr);

    // The shadow alone on a transparent picture (premultiplied ARGB).
    static QImage render(const Shadow &shadow);

    QString text() const { return m_shadow.text; }
    void setText(const QString &text);
    QFont font() const { return m_shadow.font; }
    void setFont(const QFont &font);
    qreal margin() const { return m_shadow.margin; }
    void setMargin(qreal margin);
    qreal blur() const { return m_shadow.blur; }
    void setBlur(qreal blur);
    qreal offsetY() const { return m_shadow.offsetY; }
    void setOffsetY(qreal offset);
    QColor color() const { return m_shadow.color; }
    void setColor(const QColor &color);

signals:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    template <class T> void set(T &field, const T &value);

    Shadow m_shadow;
    Shadow m_rendered;
};
