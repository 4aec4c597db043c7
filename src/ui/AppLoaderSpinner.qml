import QtQuick
import QtQuick.Shapes
import Lanternfox

// The shared busy spinner: a 70 % arc in the accent colour, one clockwise turn every
// 0.85 s while it is visible in a shown window. Hidden (or its window hidden), it stops, so
// that nothing is drawn for it; shown again, it starts its turn afresh.
Item {
    id: spinner

    readonly property bool isAnimating: turn.running
    // Whether it is seen: visible along its parents, in a window shown and not minimized.
    readonly property bool isShown: visible && Window.visibility !== Window.Hidden
                                    && Window.visibility !== Window.Minimized
    readonly property real angle: arc.rotation

    width: 28
    height: 28
    implicitWidth: 28
    implicitHeight: 28

    Shape {
        id: arc
        anchors.fill: parent
        antialiasing: true

        ShapePath {
            strokeColor: ColorResource.brandBase
            strokeWidth: 3.5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            // The circle's outline from 0.15 to 0.85, starting at three o'clock.
            PathAngleArc {
                centerX: 14
                centerY: 14
                radiusX: 14
                radiusY: 14
                startAngle: 54
                sweepAngle: 252
            }
        }
    }

    NumberAnimation {
        id: turn
        target: arc
        property: "rotation"
        from: 0
        to: 360
        duration: 850
        loops: Animation.Infinite
        easing.type: Easing.Linear
        running: spinner.isShown
    }
}
