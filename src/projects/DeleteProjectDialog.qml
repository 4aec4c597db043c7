import QtQuick
import Lanternfox

// Stands between a project's Delete and the loss of the project with all its chats: its own
// backdrop and card, and a Delete button enabled only once the acknowledgement is ticked.
// Created afresh for each showing, so it always starts unticked. It takes every click and key
// its controls leave.
ModalLayer {
    id: dialog
    objectName: "deleteProjectDialog"

    readonly property ProjectViewModel projects: ProjectViewModel
    property bool confirmChecked: false

    shown: true

    function dismiss() {
        dialog.projects.dismissDeleteDialog();
        dialog.confirmChecked = false;
    }

    Rectangle {
        objectName: "deleteProjectBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onClicked: mouse => {
                if (mouse.button === Qt.LeftButton)
                    dialog.dismiss();
            }
            onWheel: wheel => wheel.accepted = true
        }
    }

    Rectangle {
        objectName: "deleteProjectCard"
        anchors.centerIn: parent
        width: 360
        height: column.implicitHeight + 32
        radius: 16
        color: ColorResource.ivoryMedium

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
        }

        Column {
            id: column
            x: 16
            y: 16
            width: 328
            spacing: 16

            Item {
                width: parent.width
                height: 32
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    name: "folder-remove"
                    color: ColorResource.miscError
                }
                Rectangle {
                    objectName: "deleteProjectCloseButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    radius: 8
                    color: ColorResource.ivoryDark
                    border.width: 1
                    border.color: ColorResource.miscBorder
                    AppIcon {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        name: "CrossIcon"
                        color: ColorResource.cloudMedium
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: dialog.dismiss()
                    }
                }
            }

            Column {
                width: parent.width
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: qsTr("Delete Project")
                    font: AppFonts.font("GoogleSansFlex120pt-Bold", 20)
                    color: ColorResource.slateLight
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: qsTr("Deleting this project removes all its chats.")
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                    color: ColorResource.cloudMedium
                }
            }

            DialogAcknowledgementToggle {
                objectName: "deleteProjectAcknowledgement"
                text: qsTr("I understand this will delete all chats.")
                boxSize: 20
                boxRadius: 5
                tickIcon: "tick"
                tickSize: 10
                spacing: 10
                animated: true
                checked: dialog.confirmChecked
                onToggled: checked => dialog.confirmChecked = checked
            }

            DialogMainButton {
                objectName: "deleteProjectButton"
                text: qsTr("Delete Project")
                enabled: dialog.confirmChecked
                textColor: ColorResource.miscWhite
                fillColor: dialog.confirmChecked ? ColorResource.miscError
                                                 : ColorResource.withOpacity(ColorResource.miscError, 0.5)
                onClicked: {
                    dialog.projects.confirmDeleteProject(true);
                    MainViewModel.chatLists.loadRecentChats();
                    dialog.confirmChecked = false;
                }
            }
        }
    }
}
