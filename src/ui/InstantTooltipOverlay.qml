import QtQuick
import Lanternfox

// The window's tooltip layer: placed once at the root of a window, above all content. It
// draws the single bubble that TooltipController holds and never takes the pointer, so
// clicks reach the control under the bubble.
Item {
    id: overlay

    // Distance of the bubble's centre from the control's edge.
    property real verticalOffset: 19
    // Whether the bubble is (or is fading towards being) shown in this window.
    readonly property bool showing: internal.showing

    // Show and hide are handled on the controller's change so that whether to fade is read
    // together with the new visibility (a control that vanished hides at once).
    function sync() {
        const show = TooltipController.visible
                     && TooltipController.anchorWindow === overlay.Window.window;
        if (show === internal.showing)
            return;
        internal.showing = show;
        fade.stop();
        // The floating card shows and hides at once.
        if (TooltipController.animated && TooltipController.look === InstantTooltipLook.Dark) {
            fadeOpacity.to = show ? 1 : 0;
            fadeScale.to = show ? 1 : 0.98;
            fadeOpacity.duration = show ? 80 : 60;
            fadeScale.duration = fadeOpacity.duration;
            fade.start();
        } else {
            bubble.opacity = show ? 1 : 0;
            bubble.scale = show ? 1 : 0.98;
        }
    }

    anchors.fill: parent
    enabled: false

    QtObject {
        id: internal
        property bool showing: false
    }

    Connections {
        target: TooltipController
        function onChanged() {
            overlay.sync();
        }
    }
    Component.onCompleted: overlay.sync()

    ParallelAnimation {
        id: fade
        NumberAnimation { id: fadeOpacity; target: bubble; property: "opacity"; easing.type: Easing.OutQuad }
        NumberAnimation { id: fadeScale; target: bubble; property: "scale"; easing.type: Easing.OutQuad }
    }

    TooltipBubble {
        id: bubble
        objectName: "tooltipBubble"

        // Kept inside the window, turned to the control's other side when needed.
        readonly property point place: {
            TooltipController.anchorRect;
            TooltipController.placement;
            TooltipController.look;
            const r = TooltipController.bubbleRect(Qt.size(bubble.width, bubble.height),
                                                   Qt.size(overlay.Window.width, overlay.Window.height),
                                                   overlay.verticalOffset);
            return overlay.mapFromItem(null, Qt.point(r.x, r.y));
        }

        text: TooltipController.text
        floating: TooltipController.look === InstantTooltipLook.Floating
        x: Math.round(bubble.place.x)
        y: Math.round(bubble.place.y)
        opacity: 0
        scale: 0.98
        visible: bubble.opacity > 0
    }

    component TooltipBubble: Item {
        id: bubbleView

        property alias text: label.text
        // The floating card (InstantTooltipLook.Floating) rather than the dark bubble.
        property bool floating: false
        readonly property real verticalPadding: bubbleView.floating ? 5 : 4

        // Whole points, so that placing it on whole points keeps it inside the window.
        width: Math.ceil(label.implicitWidth) + 16
        height: Math.ceil(label.implicitHeight) + 2 * bubbleView.verticalPadding

        // A soft drop shadow, one point down.
        Rectangle {
            visible: !bubbleView.floating
            x: -1
            y: 0
            width: bubbleView.width + 2
            height: bubbleView.height + 2
            radius: 6
            color: Qt.rgba(0, 0, 0, 0.08)
        }
        Rectangle {
            visible: !bubbleView.floating
            y: 1
            width: bubbleView.width
            height: bubbleView.height
            radius: 5
            color: Qt.rgba(0, 0, 0, 0.2)
        }
        CardShadow {
            visible: bubbleView.floating
            anchors.fill: parent
            radius: 6
            blur: 6
            offsetY: 2
            strength: 0.18
        }
        Rectangle {
            objectName: "tooltipFill"
            anchors.fill: parent
            radius: bubbleView.floating ? 6 : 5
            color: bubbleView.floating ? ColorResource.ivoryMedium
                                       : ColorResource.withOpacity(ColorResource.miscBlack, 0.95)
            opacity: bubbleView.floating ? 0.96 : 1
        }
        Text {
            textFormat: Text.PlainText
            id: label
            objectName: "tooltipText"
            x: 8
            y: bubbleView.verticalPadding
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 11)
            color: bubbleView.floating ? ColorResource.slateLight : ColorResource.miscWhite
            wrapMode: Text.NoWrap
            maximumLineCount: 1
        }
    }
}
