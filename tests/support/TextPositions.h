#pragma once

#include <QMetaObject>
#include <QPoint>
#include <QQuickItem>
#include <QRectF>

namespace TestSupport {

// Where a text item (TextEdit, TextArea) draws the caret before `position`, in its own
// coordinates.
inline QRectF caretRectangle(QQuickItem *textItem, int position)
{
    QRectF rect;
    QMetaObject::invokeMethod(textItem, "positionToRectangle", Q_RETURN_ARG(QRectF, rect),
                              Q_ARG(int, position));
    return rect;
}

// A point just right of the caret before `position`, in the text item's coordinates: a press
// there lands before that character. The host's pointer helpers take it with the item and map
// it once the scene has settled.
inline QPointF characterPoint(QQuickItem *textItem, int position)
{
    return caretRectangle(textItem, position).center() + QPointF(2, 0);
}

// The same point in the scene.
inline QPoint pointOfCharacter(QQuickItem *textItem, int position)
{
    return textItem->mapToScene(characterPoint(textItem, position)).toPoint();
}

// The top of the line that holds `position`, in the scene.
inline qreal lineTop(QQuickItem *textItem, int position)
{
    return textItem->mapToScene(caretRectangle(textItem, position).topLeft()).y();
}

} // namespace TestSupport
