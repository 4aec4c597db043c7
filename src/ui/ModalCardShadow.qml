import QtQuick
import Lanternfox

// The shadow a modal card casts over its backdrop: black at 40 % over a 40-point blur, 10
// down, under the card's own rectangle. Drawn as one blurred picture, so its edge fades
// smoothly however light the ground. Place it as a sibling below the card.
SoftShadowItem {
    required property Rectangle cardItem

    // Room for the blur to fade out and for the fall.
    margin: 72
    x: cardItem.x - margin
    y: cardItem.y - margin
    width: cardItem.width + 2 * margin
    height: cardItem.height + 2 * margin
    radius: cardItem.radius
    blur: 40
    offsetY: 10
    color: Qt.rgba(0, 0, 0, 0.4)
}
