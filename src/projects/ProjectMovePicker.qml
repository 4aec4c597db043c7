pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Lanternfox

// The project picker of the move dialogs: a field with the choice's text that opens a menu of
// the offered projects, the chosen one marked with a check mark. The choice (C++) holds the
// projects, the chat's own project and the selection.
Rectangle {
    id: picker
    objectName: "projectPicker"

    required property ProjectMoveChoice choice
    readonly property alias menuOpen: menu.visible

    width: parent ? parent.width : 0
    height: 40
    radius: 10
    color: ColorResource.ivoryDark
    border.width: 1
    border.color: ColorResource.miscBorder

    Text {
        objectName: "projectPickerLabel"
        x: 8
        width: parent.width - 8 - 36
        anchors.verticalCenter: parent.verticalCenter
        text: picker.choice.selectedProjectName
        textFormat: Text.PlainText
        elide: Text.ElideRight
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
        onClicked: menu.visible ? menu.close() : menu.open()
    }

    Popup {
        id: menu
        y: picker.height + 4
        width: picker.width
        padding: 6
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle {
            radius: 10
            color: ColorResource.ivoryMedium
            border.width: 1
            border.color: ColorResource.miscBorder
        }

        contentItem: Column {
            objectName: "moveTargets"
            width: menu.availableWidth

            Repeater {
                model: picker.choice.availableProjects
                Item {
                    id: entry
                    required property var modelData
                    readonly property string title: entry.modelData.name
                    readonly property bool checked: picker.choice.selectedProjectID !== ""
                                                    && entry.modelData.id === picker.choice.selectedProjectID
                    objectName: "moveTarget"
                    width: menu.availableWidth
                    height: 34

                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        color: ColorResource.withOpacity(ColorResource.ivoryDark, entryArea.containsMouse ? 1 : 0)
                    }
                    Text {
                        x: 8
                        width: parent.width - 8 - 28
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                        color: ColorResource.slateLight
                    }
                    AppIcon {
                        objectName: "moveTargetCheckmark"
                        visible: entry.checked
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        name: "checkmark"
                        color: ColorResource.slateLight
                    }
                    MouseArea {
                        id: entryArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            picker.choice.selectedProjectID = entry.modelData.id;
                            menu.close();
                        }
                    }
                }
            }
        }
    }
}
