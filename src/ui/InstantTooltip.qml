import QtQuick
import Lanternfox

// Gives the control it is declared in an instant tooltip, drawn by the window's
// InstantTooltipOverlay:
//     Button { InstantTooltip { text: qsTr("Copy"); delay: 0.1; placement: InstantTooltipPlacement.Top } }
// The text is shown as given (look it up before). The hover logic lives in InstantTooltipModifier.
HoverHandler {
    id: handler

    property string text
    // Seconds of hovering before the bubble shows.
    property real delay: 0
    property int placement: InstantTooltipPlacement.Top
    // InstantTooltipLook.Dark, or Floating for the image screen's card.
    property int look: InstantTooltipLook.Dark
    readonly property bool showTooltip: handler.modifier.showTooltip

    readonly property InstantTooltipModifier modifier: InstantTooltipModifier {
        anchor: handler.parent
        text: handler.text
        delay: handler.delay
        placement: handler.placement
        look: handler.look
        hovering: handler.hovered
    }
}
