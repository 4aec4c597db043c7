import QtQuick

// Gives its parent an instant tooltip in the shared bubble: shown the moment the pointer
// enters, hidden the moment it leaves. No text, no tooltip.
HoverHandler {
    id: handler
    property string text
    property FastTooltipBubble bubble

    onHoveredChanged: {
        if (!handler.bubble)
            return;
        if (handler.hovered && handler.text.length > 0)
            handler.bubble.showFor(handler.text, handler.parent);
        else
            handler.bubble.hideFor(handler.parent);
    }
    onTextChanged: {
        if (handler.bubble && handler.hovered && handler.text.length === 0)
            handler.bubble.hideFor(handler.parent);
    }
}
