import QtQuick
import QtQuick.Shapes

// Rounds the corners of what lies under it by painting, in the colour around it, the parts of
// its rectangle outside a rounded one. For the software renderer, which cannot draw through
// a mask; shown only there.
Shape {
    id: corners

    property real radius: 8
    // What is around the rounded shape.
    property color color: "black"
    readonly property real r: Math.max(0, Math.min(corners.radius, corners.width / 2, corners.height / 2))

    visible: GraphicsInfo.api === GraphicsInfo.Software
    antialiasing: true

    // Each corner: from the corner along one edge, round to the other edge, back to the corner.
    component Corner: ShapePath {
        id: corner
        required property real cornerX
        required property real cornerY
        // Where the arc starts and ends, relative to the corner.
        required property real alongX
        required property real alongY
        property real radius: Math.abs(corner.alongX)
        property color color

        strokeWidth: -1
        fillColor: corner.color
        startX: corner.cornerX
        startY: corner.cornerY
        PathLine { x: corner.cornerX + corner.alongX; y: corner.cornerY }
        PathArc {
            x: corner.cornerX
            y: corner.cornerY + corner.alongY
            radiusX: corner.radius
            radiusY: corner.radius
            direction: corner.alongX * corner.alongY > 0 ? PathArc.Counterclockwise : PathArc.Clockwise
        }
        PathLine { x: corner.cornerX; y: corner.cornerY }
    }

    Corner { cornerX: 0; cornerY: 0; alongX: corners.r; alongY: corners.r; color: corners.color }
    Corner { cornerX: corners.width; cornerY: 0; alongX: -corners.r; alongY: corners.r; color: corners.color }
    Corner { cornerX: corners.width; cornerY: corners.height; alongX: -corners.r; alongY: -corners.r; color: corners.color }
    Corner { cornerX: 0; cornerY: corners.height; alongX: corners.r; alongY: -corners.r; color: corners.color }
}
