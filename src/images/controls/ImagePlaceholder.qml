import QtQuick
import QtQuick.Controls
import Lanternfox

// What stands in for a picture that has no address yet or is still loading: a plain fill
// with the system's spinner in the middle, tinted for the surface it sits on.
Rectangle {
    id: placeholder
    property color tint: ColorResource.cloudMedium

    BusyIndicator {
        objectName: "imagePlaceholderSpinner"
        anchors.centerIn: parent
        width: Math.min(24, placeholder.width)
        height: width
        padding: 0
        running: placeholder.visible
        palette.dark: placeholder.tint
    }
}
