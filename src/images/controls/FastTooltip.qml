import QtQuick

// Gives its parent an instant tooltip in the shared bubble: shown the moment the pointer
// enters, hidden the moment it leaves. No text, no tooltip. The bubble is shared: leaving any
// control hides it unless another control under the pointer holds it, an empty text hides it
// whichever control showed it, a text changed while hovered shows at once, and a control
// going away takes its bubble with it.
HoverHandler {
    id: handler
    property string text
    property FastTooltipBubble bubble

    function refresh() {
        if (!handler.bubble)
            return;
        if (handler.hovered && handler.text.length > 0)
            handler.bubble.showFor(handler.text, handler.parent, handler);
        else if (handler.text.length === 0 || !handler.bubble.heldByAnother(handler))
            handler.bubble.hide();
    }

    onHoveredChanged: handler.refresh()
    onTextChanged: {
        if (handler.hovered || handler.text.length === 0)
            handler.refresh();
    }
    Component.onDestruction: {
        if (handler.bubble && handler.bubble.owner === handler)
            handler.bubble.hide();
    }
}
