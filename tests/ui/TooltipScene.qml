import QtQuick
import Lanternfox

// Two controls with tooltips under one window-root overlay.
Item {
    id: scene
    width: 800
    height: 600

    // Lies where the first control's bubble is drawn.
    MouseArea {
        objectName: "underBubble"
        property int clicks: 0
        x: 100
        y: 160
        width: 80
        height: 40
        onClicked: clicks++
    }
    Rectangle {
        objectName: "first"
        x: 100
        y: 200
        width: 80
        height: 30
        color: "grey"
        InstantTooltip { objectName: "firstTip"; text: "Copy"; delay: 0.15 }
    }
    Rectangle {
        objectName: "second"
        x: 300
        y: 200
        width: 80
        height: 30
        color: "grey"
        InstantTooltip {
            objectName: "secondTip"
            text: "Share this conversation with a long line of words"
            delay: 0.05
            placement: InstantTooltipPlacement.Bottom
        }
    }
    Rectangle {
        objectName: "parentControl"
        x: 500
        y: 300
        width: 200
        height: 100
        color: "lightgrey"
        InstantTooltip { objectName: "parentTip"; text: "Panel"; delay: 0 }
        Rectangle {
            objectName: "childControl"
            x: 20
            y: 20
            width: 60
            height: 30
            color: "grey"
            InstantTooltip { objectName: "childTip"; text: "Inner"; delay: 0 }
        }
    }
    InstantTooltipOverlay { objectName: "overlay" }
}
