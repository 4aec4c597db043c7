import QtQuick
import Lanternfox

// The shared busy spinner: a 70 % arc in the accent colour, one clockwise turn every
// 0.85 s while it is visible in a shown window. Hidden (or its window hidden), it stops, so
// that nothing is drawn for it; shown again, it starts its turn afresh.
Item {
    id: spinner

    readonly property bool isAnimating: turn.running
    // Whether it is seen: visible along its parents, in a window shown and not minimized.
    readonly property bool isShown: watch.shown
    readonly property real angle: arc.rotation

    width: 28
    height: 28
    implicitWidth: 28
    implicitHeight: 28

    // The circle's outline from 0.15 to 0.85 of a turn from three o'clock; its stroke reaches
    // past the circle by half its width, so the picture is larger by that on every side.
    ShownWatch {
        id: watch
        item: spinner
    }

    AppIcon {
        id: arc
        x: -2
        y: -2
        width: 32
        height: 32
        antialiasing: true
        name: "spinner.arc"
        color: ColorResource.brandBase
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
