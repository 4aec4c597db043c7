import QtQuick
import Lanternfox

// The square close button of the viewer and the reference preview.
Rectangle {
    id: button
    signal clicked

    width: 32
    height: 32
    radius: 8
    color: ColorResource.ivoryMedium
    border.width: 1
    border.color: ColorResource.miscBorder

    AppIcon {
        anchors.centerIn: parent
        width: 14
        height: 14
        name: "CrossIcon"
        color: ColorResource.cloudMedium
    }
    TapHandler {
        // Taken alone: a press on the control reaches nothing under it.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.clicked()
    }
}
