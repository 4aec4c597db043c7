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

// A point in the scene just right of the caret before `position`: a press there lands
// before that character.
inline QPoint pointOfCharacter(QQuickItem *textItem, int position)
{
    return textItem->mapToScene(caretRectangle(textItem, position).center() + QPointF(2, 0))
        .toPoint();
}

// The top of the line that holds `position`, in the scene.
inline qreal lineTop(QQuickItem *textItem, int position)
{
    return textItem->mapToScene(caretRectangle(textItem, position).topLeft()).y();
}

} // namespace TestSupport
