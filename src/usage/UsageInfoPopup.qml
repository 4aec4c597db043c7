import QtQuick
import Lanternfox

// The hover card of a chart point or a heatmap day, hung on an anchor rectangle of its parent
// with its arrow on the anchor's asked-for edge; turned to the other side when the window has
// no room there (PopoverPlacement).
Item {
    id: popup

    // The anchor, in the parent's coordinates.
    property real anchorX
    property real anchorY
    property real anchorWidth: 2
    property real anchorHeight: 2
    property int arrowEdge: PopoverPlacement.Bottom
    property alias timestampText: card.timestampText
    property alias sessionText: card.sessionText
    readonly property int shownEdge: placement.edge

    PopoverPlacement {
        id: placement
        preferredEdge: popup.arrowEdge
        contentSize: Qt.size(card.width, card.height)
        anchorRect: {
            const topLeft = popup.parent ? popup.parent.mapToItem(null, popup.anchorX, popup.anchorY)
                                         : Qt.point(popup.anchorX, popup.anchorY);
            return Qt.rect(topLeft.x, topLeft.y, popup.anchorWidth, popup.anchorHeight);
        }
        bounds: popup.Window.window ? Qt.size(popup.Window.window.width, popup.Window.window.height)
                                    : Qt.size(0, 0)
    }

    x: popup.anchorX + placement.x
    y: popup.anchorY + placement.y
    z: 100
    width: card.width
    height: card.height

    CardShadow {
        anchors.fill: card
        radius: card.radius
        blur: 12
        offsetY: 4
        strength: 0.16
    }
    HoverInfoPopoverView {
        id: card
    }
    PopoverArrow {
        id: tip
        pointsDown: placement.edge === PopoverPlacement.Top
        fill: card.color
        width: placement.arrowWidth
        height: placement.arrowHeight
        x: placement.arrowX - tip.width / 2
        y: tip.pointsDown ? card.height - 1 : -tip.height + 1
    }
}
