import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// Controls with tooltips under one window-root overlay.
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
    // The two kinds of pressable control: a button, and a shape whose mouse area takes clicks.
    Button {
        objectName: "button"
        property int clicks: 0
        x: 100
        y: 400
        width: 80
        height: 30
        text: "Add"
        onClicked: clicks++
        InstantTooltip { objectName: "buttonTip"; text: "Add a file"; delay: 0.05 }
    }
    Rectangle {
        objectName: "areaControl"
        property int clicks: 0
        x: 300
        y: 400
        width: 80
        height: 30
        color: "grey"
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onClicked: parent.clicks++
        }
        InstantTooltip { objectName: "areaTip"; text: "Open the menu"; delay: 0.05 }
    }
    // The same two with the floating card, as on the image screen.
    Button {
        objectName: "floatingButton"
        property int clicks: 0
        x: 100
        y: 500
        width: 80
        height: 30
        text: "Wood"
        onClicked: clicks++
        InstantTooltip { objectName: "floatingButtonTip"; text: "Wood"; look: InstantTooltipLook.Floating }
    }
    Rectangle {
        objectName: "floatingArea"
        property int clicks: 0
        x: 300
        y: 500
        width: 80
        height: 30
        color: "grey"
        MouseArea {
            anchors.fill: parent
            onClicked: parent.clicks++
        }
        InstantTooltip { objectName: "floatingAreaTip"; text: "Clear prompt"; look: InstantTooltipLook.Floating }
    }
    // In the window's top right corner, as a title bar's last button.
    Rectangle {
        objectName: "cornerControl"
        x: 772
        y: 0
        width: 28
        height: 28
        color: "grey"
        InstantTooltip { objectName: "cornerTip"; text: "More actions for this chat"; delay: 0 }
    }
    InstantTooltipOverlay { objectName: "overlay" }
}
