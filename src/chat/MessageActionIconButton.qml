import QtQuick
import Lanternfox

// The small square icon button under a message: an icon on a rounded square, a tooltip
// below it, and for a button with a confirmation text a checkmark and that text for 1.5 s
// after each click (a click within that time does not make it last longer).
Rectangle {
    id: button

    property string iconName
    // English tooltip texts, looked up when shown.
    property string helpText
    property string confirmationText: ""
    readonly property bool isHovered: hover.hovered
    readonly property bool showConfirmation: confirmation.active
    readonly property alias confirmation: confirmation
    readonly property string tooltipText: button.showConfirmation && button.confirmationText !== ""
                                          ? qsTr(button.confirmationText) : qsTr(button.helpText)

    signal action()

    width: 32
    height: 32
    implicitWidth: 32
    implicitHeight: 32
    radius: 8
    color: button.isHovered ? ColorResource.ivoryMedium : ColorResource.ivoryDark
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }

    ConfirmationFlag {
        id: confirmation
    }

    AppIcon {
        objectName: "actionIcon"
        anchors.centerIn: parent
        width: 20
        height: 20
        name: button.iconName
        color: button.isHovered ? ColorResource.slateLight : ColorResource.cloudLight
        opacity: button.showConfirmation ? 0 : 1
        visible: opacity > 0
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.InOutQuad } }
    }

    AppIcon {
        objectName: "actionCheckmark"
        anchors.centerIn: parent
        width: 16
        height: 16
        name: "checkmark"
        color: ColorResource.brandBase
        opacity: button.showConfirmation ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.InOutQuad } }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    InstantTooltip {
        text: button.tooltipText
        delay: 0.1
        placement: InstantTooltipPlacement.Bottom
    }

    TapHandler {
        onTapped: {
            button.action();
            if (button.confirmationText !== "")
                confirmation.trigger();
        }
    }
}
