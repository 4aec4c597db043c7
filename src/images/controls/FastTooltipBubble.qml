import QtQuick
import Lanternfox

// The one tooltip bubble of the image screen, drawn at the window's root above everything
// and placed by the controller's rule; it never takes input. A client cannot place a window
// of its own on Wayland, so the bubble stays inside the main window.
Item {
    id: bubble
    property Item anchorItem
    // The FastTooltip that showed the bubble.
    property HoverHandler owner
    property string text

    function showFor(text, item, owner) {
        bubble.text = text;
        bubble.anchorItem = item;
        bubble.owner = owner;
        bubble.place();
        bubble.visible = true;
    }
    function hide() {
        bubble.visible = false;
        bubble.anchorItem = null;
        bubble.owner = null;
    }
    // Whether a control other than `handler`, still under the pointer, shows the bubble.
    function heldByAnother(handler) {
        return bubble.visible && bubble.owner !== null && bubble.owner !== handler
                && bubble.owner.hovered;
    }
    function place() {
        if (!bubble.anchorItem || !bubble.parent)
            return;
        const topLeft = bubble.anchorItem.mapToItem(bubble.parent, 0, 0);
        const origin = ImageGenerationController.tooltipOrigin(
                         Qt.size(bubble.width, bubble.height),
                         Qt.rect(topLeft.x, topLeft.y, bubble.anchorItem.width, bubble.anchorItem.height),
                         Qt.rect(0, 0, bubble.parent.width, bubble.parent.height));
        bubble.x = origin.x;
        bubble.y = origin.y;
    }

    objectName: "fastTooltip"
    visible: false
    z: 10000
    width: label.implicitWidth + 16
    height: label.implicitHeight + 10
    onWidthChanged: bubble.place()
    // The anchor went away with the bubble up: nothing is left to point at.
    onAnchorItemChanged: {
        if (!bubble.anchorItem)
            bubble.visible = false;
    }

    CardShadow {
        anchors.fill: parent
        radius: 6
        blur: 6
        offsetY: 2
        strength: 0.18
    }
    Rectangle {
        objectName: "fastTooltipFill"
        anchors.fill: parent
        radius: 6
        color: ColorResource.ivoryMedium
        opacity: 0.96
    }
    Text {
        id: label
        objectName: "fastTooltipText"
        anchors.centerIn: parent
        text: bubble.text
        textFormat: Text.PlainText
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 11)
        color: ColorResource.slateLight
    }
}
