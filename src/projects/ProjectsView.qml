import QtQuick
import Lanternfox

// Placeholder until the ProjectsView screen is built: marks where the root view shows it.
Item {
    objectName: "projectsView"

    Text {
        anchors.centerIn: parent
        text: "ProjectsView"
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
        color: ColorResource.cloudLight
    }
}
