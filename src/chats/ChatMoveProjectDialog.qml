pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// Picks the project a chat of the chats screen moves into. The caller owns the selection
// (select() asks it to change) and acts on confirm(); the chat's own project is not offered.
ProjectDialogFrame {
    id: dialog
    objectName: "chatMoveProjectDialog"

    // Each {id, name}, in the caller's order.
    property var projects: []
    // The chat's project id text; "" for none.
    property string currentProjectID
    // Name of the chat's project, or null.
    property var currentProjectName: null
    // The chosen project's id text, or null.
    property var selectedProjectID: null

    signal select(string projectId)
    signal confirm

    readonly property ChatMoveProjectChoice choice: ChatMoveProjectChoice {
        projects: dialog.projects
        currentProjectID: dialog.currentProjectID
        currentProjectName: dialog.currentProjectName
        selectedProjectID: dialog.selectedProjectID
    }

    icon: "folder-parent"
    title: "Move Chat"
    subtitle: "Choose a project to move this chat into."

    Column {
        width: dialog.innerWidth
        spacing: 8

        Rectangle {
            id: picker
            objectName: "projectPicker"
            width: parent.width
            height: 40
            radius: 10
            color: ColorResource.ivoryDark
            border.width: 1
            border.color: ColorResource.miscBorder

            Text {
                objectName: "projectPickerLabel"
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 16 - 20 - 8
                text: dialog.choice.selectedProjectName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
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
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: menu.open()
            }

            Popup {
                id: menu
                objectName: "projectMenu"
                y: picker.height + 4
                width: picker.width
                padding: 4
                closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                background: Rectangle {
                    radius: 8
                    color: ColorResource.ivoryMedium
                    border.width: 1
                    border.color: ColorResource.miscBorder
                }
                contentItem: Column {
                    Repeater {
                        model: dialog.choice.availableProjects
                        Rectangle {
                            id: projectItem
                            required property var modelData
                            readonly property bool chosen: dialog.selectedProjectID !== null
                                                           && dialog.selectedProjectID === projectItem.modelData.id
                            objectName: "projectMenuItem"
                            width: picker.width - 8
                            height: 32
                            radius: 6
                            color: itemPointer.containsMouse ? ColorResource.ivoryDark : "transparent"
                            Text {
                                x: 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 16 - 20
                                text: projectItem.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                                color: ColorResource.slateLight
                            }
                            AppIcon {
                                objectName: "projectMenuCheckmark"
                                visible: projectItem.chosen
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: 14
                                height: 14
                                name: "checkmark"
                                color: ColorResource.slateLight
                            }
                            MouseArea {
                                id: itemPointer
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: {
                                    dialog.select(projectItem.modelData.id);
                                    menu.close();
                                }
                            }
                        }
                    }
                }
            }
        }

        DialogMainButton {
            objectName: "moveButton"
            text: qsTr("Move Chat")
            enabled: dialog.choice.canConfirm
            textColor: dialog.choice.canConfirm ? ColorResource.ivoryDark : ColorResource.cloudMedium
            fillColor: dialog.choice.canConfirm ? ColorResource.slateLight
                                                : ColorResource.withOpacity(ColorResource.slateLight, 0.5)
            onClicked: dialog.confirm()
        }
    }
}
