import QtQuick
import Lanternfox

// Placeholder until the SettingsView screen is built: marks where the root view shows it.
Item {
    objectName: "settingsView"

    Text {
        anchors.centerIn: parent
        text: "SettingsView"
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
        color: ColorResource.cloudLight
    }
}
