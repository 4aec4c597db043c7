import QtQuick
import Lanternfox

// A popover's arrow: a square turned by 45° whose outer half shows past the card's edge, with
// the card's border line under it covered in the fill. Placed by its popover so that it
// overlaps the card's edge by one point, and sized from its PopoverPlacement.
Item {
    id: arrow

    // True when the card is above its anchor and the arrow points down from its bottom edge.
    property bool pointsDown: true
    property color fill: ColorResource.ivoryMedium

    objectName: "popoverArrow"
    clip: true

    Rectangle {
        id: diamond
        readonly property real side: arrow.width / Math.SQRT2
        x: (arrow.width - diamond.side) / 2
        y: arrow.pointsDown ? -diamond.side / 2 : arrow.height - diamond.side / 2
        width: diamond.side
        height: diamond.side
        rotation: 45
        color: arrow.fill
        border.width: 1
        border.color: ColorResource.miscBorder
    }
    Rectangle {
        x: 1
        y: arrow.pointsDown ? 0 : arrow.height - 1
        width: arrow.width - 2
        height: 1
        color: arrow.fill
    }
}
