pragma ComponentBehavior: Bound
import QtQuick
import Lanternfox

// Moves the project view model's chatToMove into another project. The root view shows it
// while showMoveChatDialog is on; confirming stores the move through assignChat, which also
// closes it; the backdrop and the close button dismiss it.
ProjectDialogFrame {
    id: dialog
    objectName: "moveChatDialog"

    readonly property ProjectViewModel projects: MainViewModel.projectViewModel
    // The picked project's id, "" while none.
    property string selectedProjectID: ""
    readonly property var availableProjects: {
        const list = [];
        for (const p of dialog.projects.projects) {
            if (p.id !== dialog.projects.chatToMoveProjectID)
                list.push(p);
        }
        return list;
    }
    readonly property string selectedProjectName: {
        for (const p of dialog.availableProjects) {
            if (p.id === dialog.selectedProjectID)
                return p.name;
        }
        return qsTr("Select a project...");
    }

    icon: "folder-parent"
    title: "Move Chat"
    subtitle: "Choose a project to move this chat into."
    onCancel: {
        dialog.projects.dismissMoveChatDialog();
        dialog.selectedProjectID = "";
    }

    Column {
        width: dialog.innerWidth
        spacing: 8

        Rectangle {
            objectName: "projectPicker"
            width: parent.width
            height: 40
            radius: 10
            color: ColorResource.ivoryDark
            border.width: 1
            border.color: ColorResource.miscBorder
            Text {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.selectedProjectName
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                color: ColorResource.slateLight
            }
            AppIcon {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                rotation: 90
                name: "right"
                color: ColorResource.cloudMedium
            }
        }

        // The picker's items, listed under it.
        Column {
            objectName: "moveTargets"
            width: parent.width
            Repeater {
                model: dialog.availableProjects
                ProjectPopoverActionRow {
                    required property var modelData
                    width: parent.width
                    title: modelData.name
                    icon: modelData.id === dialog.selectedProjectID ? "checkmark" : "folder"
                    onAction: dialog.selectedProjectID = modelData.id
                }
            }
        }

        DialogMainButton {
            objectName: "moveChatButton"
            readonly property bool ready: dialog.selectedProjectID !== ""
            text: qsTr("Move Chat")
            enabled: ready
            textColor: ready ? ColorResource.ivoryDark : ColorResource.cloudMedium
            fillColor: ready ? ColorResource.slateLight
                             : ColorResource.withOpacity(ColorResource.slateLight, 0.15)
            onClicked: {
                if (dialog.projects.chatToMoveID === "")
                    return;
                dialog.projects.assignChat(dialog.projects.chatToMoveID, dialog.selectedProjectID);
                MainViewModel.loadRecentChats();
            }
        }
    }
}
