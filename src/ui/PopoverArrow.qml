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

    // The parts are placed from here rather than by their own bindings: a popover in a list
    // delegate is torn down after the delegate's context, and bindings on the parts would run
    // once more against a parent and ids already gone.
    function layoutParts() {
        const side = arrow.width / Math.SQRT2;
        diamond.width = side;
        diamond.height = side;
        diamond.x = (arrow.width - side) / 2;
        diamond.y = arrow.pointsDown ? -side / 2 : arrow.height - side / 2;
        diamond.color = arrow.fill;
        cover.width = Math.max(0, arrow.width - 2);
        cover.y = arrow.pointsDown ? 0 : arrow.height - 1;
        cover.color = arrow.fill;
    }

    objectName: "popoverArrow"
    clip: true
    onWidthChanged: arrow.layoutParts()
    onHeightChanged: arrow.layoutParts()
    onPointsDownChanged: arrow.layoutParts()
    onFillChanged: arrow.layoutParts()
    Component.onCompleted: arrow.layoutParts()

    Rectangle {
        id: diamond
        rotation: 45
        border.width: 1
        border.color: ColorResource.miscBorder
    }
    Rectangle {
        id: cover
        x: 1
        height: 1
    }
}
