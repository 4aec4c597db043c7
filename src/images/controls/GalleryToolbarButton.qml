import QtQuick
import Lanternfox

// A gallery toolbar button in the secondary (112 wide) or the destructive (108 wide) style.
// It takes on its hovered look only while enabled, and its tooltip is its title while enabled.
Rectangle {
    id: button
    property string title
    property string icon
    property bool destructive: false
    signal clicked

    // Set only on entering or leaving, so disabling under the pointer keeps the look until
    // the pointer leaves.
    property bool isHovered: false
    readonly property color foreground: destructive || isHovered ? ColorResource.miscWhite
                                                                 : ColorResource.slateLight
    implicitWidth: destructive ? 108 : 112
    implicitHeight: 36
    radius: 8
    color: destructive ? ColorResource.withOpacity(ColorResource.miscError, isHovered ? 1 : 0.9)
                       : (isHovered ? ColorResource.brandBase : ColorResource.ivoryMedium)
    border.width: !destructive && !isHovered ? 1 : 0
    border.color: ColorResource.miscBorder
    opacity: enabled ? 1 : 0.58

    Behavior on color {
        ColorAnimation {
            duration: 120
            easing.type: Easing.OutQuad
        }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: button.icon
            color: button.foreground
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
            color: button.foreground
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
        }
    }
    InstantTooltip {
        id: tip
        text: button.enabled ? button.title : ""
        look: InstantTooltipLook.Floating
    }
    Connections {
        target: tip
        function onHoveredChanged() {
            button.isHovered = tip.hovered && button.enabled;
        }
    }
    TapHandler {
        // Taken alone: a press on the control reaches nothing under it.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.clicked()
    }
}
