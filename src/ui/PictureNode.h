#pragma once

#include <QImage>

#include <functional>

class QQuickItem;
class QSGNode;

// The scene graph node of an item that shows one picture it draws itself. A node of its own
// for every picture: it owns its texture, and a scene graph made anew (no old node) draws the
// picture again.
class PictureNode {
public:
    // The item's node: the old one while its picture stands, else a new one with the picture
    // draw() makes; none when that picture is empty or cannot become a texture.
    static QSGNode *update(QQuickItem *item, QSGNode *oldNode, bool redraw,
                           const std::function<QImage()> &draw);
};
