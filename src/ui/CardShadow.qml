import QtQuick

// A soft shadow behind a rounded card, drawn as four stacked translucent rings that grow
// outward: `color` at `strength`, spread over `blur`, moved down by `offsetY`. Place it as a
// sibling below the card, filling the card's rectangle.
// Which shadow: this one follows the card's size at no cost, so it is for what opens, moves or
// changes size while shown (popovers, menus, tooltips, a panel that grows) and casts a short
// shadow, where its steps do not show. A card of settled size casting a wide shadow (a modal
// card, the splash) takes SoftShadowItem, a true blur whose picture is made again at every
// change of size.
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
