/*
 * Turns the name and colour into a scene graph texture. The setters only record the change and
 * call update(); updatePaintNode renders the image at the next sync, when it may read the members
 * because the GUI thread is blocked. m_imageDirty and m_renderedSize tell it whether the texture
 * it already has still fits.
 */
#include "AppIcon.h"
#include "core/Publish.h"
#include "ui/UiLogging.h"

#include "ImageResource.h"

#include <QQuickWindow>
#include <QSGImageNode>

AppIcon::AppIcon(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph would not call updatePaintNode.
    setFlag(ItemHasContents, true);
    setImplicitSize(24, 24);
}

void AppIcon::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    // An unknown name is still kept, so the item draws nothing until the name changes.
    if (!m_name.isEmpty() && !ImageResource::contains(m_name))
        qCWarning(lcUi, "AppIcon: no image named \"%s\"", qPrintable(m_name));
    emit nameChanged();
    invalidateImage();
}

void AppIcon::setColor(const QColor &color)
{
    if (!publish(m_color, color, this, &AppIcon::colorChanged))
        return;
    invalidateImage();
}

bool AppIcon::isValid() const
{
    return ImageResource::contains(m_name);
}

void AppIcon::invalidateImage()
{
    m_imageDirty = true;
    update();
}

void AppIcon::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *AppIcon::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Device pixels: 24 by 24 at a ratio of 1.5 renders 36 by 36, so a new ratio alone makes the
    // texture outdated.
    const QSize pixels = (size() * ratio).toSize();
    if (!window() || !isValid() || pixels.isEmpty()) {
        delete node;
        m_renderedSize = {};
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when it is given another or is deleted itself.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_imageDirty = true;
    }
    // Render at the drawn pixel size so lines stay crisp.
    if (m_imageDirty || pixels != m_renderedSize) {
        const QImage image = ImageResource::render(m_name, pixels, m_color);
        node->setTexture(window()->createTextureFromImage(image));
        m_renderedSize = pixels;
        m_imageDirty = false;
    }
    node->setRect(boundingRect());
    return node;
}
