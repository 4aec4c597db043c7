import QtQuick

// Rounds the corners of what lies under it by painting, in the colour around it, the parts of
// its rectangle outside a rounded one. For the software renderer, which cannot draw through
// a mask; shown only there. One rounded border, wide enough to reach the rectangle's corners
// and clipped to it: far cheaper to make than a shape per corner, as a grid makes one a tile.
Item {
    id: corners

    property real radius: 8
    // What is around the rounded shape.
    property color color: "black"
    readonly property real r: Math.max(0, Math.min(corners.radius, corners.width / 2, corners.height / 2))
    // A border of radius r + edge whose inner edge has radius r reaches the corners once
    // edge >= (sqrt 2 - 1) r.
    readonly property real edge: Math.ceil(corners.r * 0.42) + 1

    visible: GraphicsInfo.api === GraphicsInfo.Software
    clip: true

    Rectangle {
        x: -corners.edge
        y: -corners.edge
        width: corners.width + 2 * corners.edge
        height: corners.height + 2 * corners.edge
        radius: corners.r + corners.edge
        color: "transparent"
        border.width: corners.edge
        border.color: corners.color
        antialiasing: true
    }
}
