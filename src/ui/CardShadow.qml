import QtQuick

// A soft shadow behind a rounded card, drawn as a few stacked translucent layers that grow
// outward (Qt 6.4 has no shadow item of its own): `color` at `strength`, spread over `blur`,
// moved down by `offsetY`. Place it as a sibling below the card, filling the card's rectangle.
Item {
    id: shadow
    property real radius: 8
    property real blur: 12
    property real offsetY: 0
    property real strength: 0.25
    property color color: "black"

    Repeater {
        model: 4
        // qmllint disable unqualified
        delegate: Rectangle {
            required property int index
            readonly property real spread: shadow.blur * (index + 1) / 4
            x: -spread
            y: shadow.offsetY - spread
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.radius + spread
            color: shadow.color
            opacity: shadow.strength / 4
        }
    }
}
