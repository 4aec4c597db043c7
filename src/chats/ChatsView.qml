import QtQuick
import Lanternfox

// Placeholder until the ChatsView screen is built: marks where the root view shows it.
Item {
    objectName: "chatsView"

    Text {
        anchors.centerIn: parent
        text: "ChatsView"
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
        color: ColorResource.cloudLight
    }
}
