import QtQuick

// The shadow a modal card casts over its backdrop: black at 40 % over a 40-point blur, 10
// down, under the card's own rectangle. Place it as a sibling below the card.
CardShadow {
    required property Rectangle cardItem

    x: cardItem.x
    y: cardItem.y
    width: cardItem.width
    height: cardItem.height
    radius: cardItem.radius
    blur: 40
    offsetY: 10
    strength: 0.4
}
