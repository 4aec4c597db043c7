#pragma once

#include "BlurredPictureItem.h"

// The soft shadow a rounded card casts, drawn without the card: the card's shape with corners
// of `radius` fills the item less `margin` on every side, and falls and blurs as any blurred
// picture does.
// Which shadow: this one fades smoothly over any blur, but its picture is made again on the
// processor at every change of size, so it is for cards of settled size casting a wide shadow
// (ModalCardShadow under a modal card, the splash, a round button). What opens, moves or changes
// size while shown (popovers, menus, tooltips) takes CardShadow, whose rings follow any size at
// no cost.
class SoftShadowItem : public BlurredPictureItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)

public:
    struct Shape : Picture {
        qreal radius = 0; // the card's corners

        bool operator==(const Shape &) const = default;
    };

    explicit SoftShadowItem(QQuickItem *parent = nullptr);

    // The shadow alone on a transparent picture (premultiplied ARGB). The last few pictures
    // are kept: a card shown again, or one drawn ahead (drawAhead), costs no drawing. Any
    // thread.
    static QImage render(const Shape &shape);
    // Draws the shadow on a worker, so that the first card of that shape shown later finds it
    // made. Returns at once.
    static void drawAhead(const Shape &shape);
    // How many pictures were drawn rather than found kept (for tests).
    static int drawnCount();

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

protected:
    QImage draw(const Picture &picture) const override;

private:
    qreal m_radius = 0;
};
