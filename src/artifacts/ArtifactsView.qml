import QtQuick
import Lanternfox

// Placeholder until the ArtifactsView screen is built: marks where the root view shows it.
Item {
    objectName: "artifactsView"

    Text {
        anchors.centerIn: parent
        text: "ArtifactsView"
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
        color: ColorResource.cloudLight
    }
}
