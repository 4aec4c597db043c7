import QtQuick
import Lanternfox

// The one tooltip bubble of the image screen, drawn at the window's root above everything
// and placed by the controller's rule; it never takes input.
Rectangle {
    id: bubble
    property Item anchorItem
    property string text

    function showFor(text, item) {
        bubble.text = text;
        bubble.anchorItem = item;
        bubble.place();
        bubble.visible = true;
    }
    function hideFor(item) {
        if (item === bubble.anchorItem || item === null)
            bubble.hide();
    }
    function hide() {
        bubble.visible = false;
        bubble.anchorItem = null;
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
    radius: 6
    color: ColorResource.slateLight
    onWidthChanged: bubble.place()

    Text {
        id: label
        objectName: "fastTooltipText"
        anchors.centerIn: parent
        text: bubble.text
        textFormat: Text.PlainText
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 12)
        color: ColorResource.ivoryDark
    }
}
