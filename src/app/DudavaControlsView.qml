import QtQuick
import Lanternfox

// The usage controls' screen: its name only.
Item {
    objectName: "dudavaControlsView"
    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        // Shown as written, not through the interface language.
        text: "Dudava Controls"
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
        color: ColorResource.slateLight
    }
}
