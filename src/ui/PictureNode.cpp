/*
 * Keeps an item's scene graph node while its picture stands, and otherwise replaces node and
 * texture together.
 */
#include "PictureNode.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>

QSGNode *PictureNode::update(QQuickItem *item, QSGNode *oldNode, bool redraw,
                             const std::function<QImage()> &draw)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (node && !redraw) {
        // The item may have been resized without a redraw; the old picture is stretched to fit.
        node->setRect(item->boundingRect());
        return node;
    }
    delete node;
    const QImage picture = draw();
    if (picture.isNull())
        return nullptr;
    QSGTexture *texture = item->window()->createTextureFromImage(picture);
    if (!texture)
        return nullptr;
    node = item->window()->createImageNode();
    // Deleting the node then frees its texture too, so redraws don't pile up textures.
    node->setOwnsTexture(true);
    node->setTexture(texture);
    node->setFiltering(QSGTexture::Linear);
    node->setRect(item->boundingRect());
    return node;
}
