import QtQuick
import Lanternfox

// A popover hanging below an anchor point of its parent, with an arrow pointing at it; kept
// inside the parent's width.
Item {
    id: popup

    property real anchorX
    property real anchorY
    property alias timestampText: card.timestampText
    property alias sessionText: card.sessionText
    readonly property int arrowSize: 7

    x: Math.max(0, Math.min(anchorX - width / 2, (parent ? parent.width : width) - width))
    y: anchorY
    z: 100
    width: card.width
    height: card.height + arrowSize

    Rectangle {
        // The arrow: a square turned by 45 degrees under the card's top edge.
        x: Math.max(10, Math.min(popup.anchorX - popup.x, popup.width - 10)) - width / 2
        y: popup.arrowSize - height / 2
        width: popup.arrowSize * 1.6
        height: width
        rotation: 45
        color: ColorResource.ivoryDark
        border.color: ColorResource.miscBorder
        border.width: 1
    }
    HoverInfoPopoverView {
        id: card

        y: popup.arrowSize
    }
}
