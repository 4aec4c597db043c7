#include "SoftShadowItem.h"

#include "platform/UtilityQueue.h"

#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include <atomic>
#include <utility>

namespace {

// A modal card's shadow takes tens of milliseconds to draw, in the frame that first shows it.
struct KeptPictures {
    static constexpr int size = 4;
    QMutex mutex;
    QList<std::pair<SoftShadowItem::Shape, QImage>> pictures; // the last used first
    std::atomic<int> drawn{0};
};

KeptPictures &kept()
{
    // Never destroyed: a worker still drawing ahead as the program quits would otherwise find
    // the pictures and their lock gone, or hold the lock as they go.
    static KeptPictures *pictures = new KeptPictures;
    return *pictures;
}

QImage drawShadow(const SoftShadowItem::Shape &shape)
{
    return BlurredPictureItem::render(shape, [&shape](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF points = QSizeF(shape.size) / shape.scale;
        const QRectF card = QRectF(QPointF(0, 0), points)
                                .adjusted(shape.margin, shape.margin, -shape.margin, -shape.margin)
                                .translated(shape.offset);
        QPainterPath path;
        path.addRoundedRect(card, shape.radius, shape.radius);
        painter.fillPath(path, Qt::black);
    });
}

} // namespace

SoftShadowItem::SoftShadowItem(QQuickItem *parent) : BlurredPictureItem(QColor(0, 0, 0, 64), parent)
{}

QImage SoftShadowItem::render(const Shape &shape)
{
    KeptPictures &pictures = kept();
    {
        QMutexLocker lock(&pictures.mutex);
        for (qsizetype i = 0; i < pictures.pictures.size(); ++i) {
            if (pictures.pictures.at(i).first == shape) {
                pictures.pictures.move(i, 0);
                return pictures.pictures.constFirst().second;
            }
        }
    }
    // Drawn outside the lock: a worker drawing ahead never holds up a frame's other pictures.
    QImage picture = drawShadow(shape);
    ++pictures.drawn;
    QMutexLocker lock(&pictures.mutex);
    pictures.pictures.prepend({shape, picture});
    if (pictures.pictures.size() > KeptPictures::size)
        pictures.pictures.removeLast();
    return picture;
}

void SoftShadowItem::drawAhead(const Shape &shape)
{
    UtilityQueue::pool().start([shape] { render(shape); });
}

int SoftShadowItem::drawnCount()
{
    return kept().drawn.load();
}

void SoftShadowItem::setRadius(qreal radius)
{
    set(m_radius, radius);
}

QImage SoftShadowItem::draw(const Picture &picture) const
{
    Shape shape;
    static_cast<Picture &>(shape) = picture;
    shape.radius = m_radius;
    return render(shape);
}
