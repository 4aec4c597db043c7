import QtQuick
import Lanternfox

// Placeholder until the ChatView screen is built: marks where the root view shows it.
Item {
    objectName: "chatView"

    Text {
        anchors.centerIn: parent
        text: "ChatView"
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
        color: ColorResource.cloudLight
    }
}
