import QtQuick
import Lanternfox

// Placeholder until the ImageGenerationView screen is built: marks where the root view shows it.
Item {
    objectName: "imageGenerationView"

    Text {
        anchors.centerIn: parent
        text: "ImageGenerationView"
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
        color: ColorResource.cloudLight
    }
}
