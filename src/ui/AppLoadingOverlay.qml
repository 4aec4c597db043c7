import QtQuick
import Lanternfox

// The window-wide busy indicator: a 64-point card with the spinner, centred. With the
// backdrop it fills its parent and takes every click, wheel and hover meant for what lies
// below; without it only the card is there.
Item {
    id: overlay

    required property bool showBackdrop

    anchors.fill: overlay.showBackdrop ? parent : undefined
    implicitWidth: 64
    implicitHeight: 64

    OverlayPresence {}

    Rectangle {
        objectName: "loadingBackdrop"
        anchors.fill: parent
        visible: overlay.showBackdrop
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.45)

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Rectangle {
        objectName: "loadingCard"
        anchors.centerIn: parent
        width: 64
        height: 64
        radius: 14
        color: ColorResource.ivoryMedium
        border.color: ColorResource.miscBorder
        border.width: 1

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        AppLoaderSpinner {
            objectName: "loadingSpinner"
            anchors.centerIn: parent
        }
    }
}
