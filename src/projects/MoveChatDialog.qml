import QtQuick
import Lanternfox

// The window's move-to-project dialog: moves the project view model's chatToMove into the
// project picked here. The selection is the dialog's own and starts empty; confirming stores
// the move through assignChat, which also closes the dialog; the backdrop and the close
// button dismiss it.
ProjectDialogFrame {
    id: dialog
    objectName: "moveChatDialog"

    readonly property ProjectViewModel projects: ProjectViewModel
    readonly property alias choice: moveChoice

    icon: "folder-parent"
    title: "Move Chat"
    subtitle: "Choose a project to move this chat into."
    onCancel: {
        dialog.projects.dismissMoveChatDialog();
        moveChoice.selectedProjectID = "";
    }

    ProjectMoveChoice {
        id: moveChoice
        projects: dialog.projects.projects
        currentProjectID: dialog.projects.chatToMoveProjectID
    }

    Column {
        width: dialog.innerWidth
        spacing: 8

        ProjectMovePicker {
            choice: moveChoice
        }

        DialogMainButton {
            objectName: "moveChatButton"
            readonly property bool ready: moveChoice.selectedProjectID !== ""
            text: qsTr("Move Chat")
            enabled: ready
            textColor: ready ? ColorResource.ivoryDark : ColorResource.cloudMedium
            fillColor: ready ? ColorResource.slateLight
                             : ColorResource.withOpacity(ColorResource.slateLight, 0.15)
            onClicked: {
                if (dialog.projects.chatToMoveID === "" || moveChoice.selectedProjectID === "")
                    return;
                dialog.projects.assignChat(dialog.projects.chatToMoveID, moveChoice.selectedProjectID);
                MainViewModel.chatLists.loadRecentChats();
            }
        }
    }
}
