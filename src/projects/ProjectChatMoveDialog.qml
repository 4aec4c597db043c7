import QtQuick
import Lanternfox

// The project page's move dialog: picks another project for a chat. The page owns the
// selection (preselected) and acts on confirm().
ProjectDialogFrame {
    id: dialog
    objectName: "projectChatMoveDialog"

    property var projects: []
    property string currentProjectID
    property string selectedProjectID
    readonly property alias choice: moveChoice

    signal confirm

    icon: "folder-parent"
    title: "Move Chat"
    subtitle: "Choose a project to move this chat into."

    ProjectMoveChoice {
        id: moveChoice
        projects: dialog.projects
        currentProjectID: dialog.currentProjectID
        selectedProjectID: dialog.selectedProjectID
        namesEmptyOffer: true
        onSelectedProjectIDChanged: dialog.selectedProjectID = moveChoice.selectedProjectID
    }

    Column {
        width: dialog.innerWidth
        spacing: 8

        ProjectMovePicker {
            choice: moveChoice
        }

        DialogMainButton {
            objectName: "projectChatMoveButton"
            readonly property bool ready: dialog.selectedProjectID !== ""
            text: qsTr("Move Chat")
            enabled: ready
            textColor: ready ? ColorResource.ivoryDark : ColorResource.cloudMedium
            fillColor: ready ? ColorResource.slateLight
                             : ColorResource.withOpacity(ColorResource.slateLight, 0.5)
            onClicked: dialog.confirm()
        }
    }
}
