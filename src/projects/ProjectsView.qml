pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// The projects screen: the grid of projects, or the page of the selected project, with the
// delete, rename and create dialogs over both. Each time it comes into view it reloads the
// project list, nothing else.
Item {
    id: screen
    objectName: "projectsView"

    readonly property ProjectViewModel projects: ProjectViewModel
    readonly property alias controller: screenController

    ProjectsScreenController {
        id: screenController
    }

    Component.onCompleted: screenController.appear()
    onVisibleChanged: {
        if (screen.visible)
            screenController.appear();
    }

    Rectangle {
        anchors.fill: parent
        color: ColorResource.ivoryDark
    }

    Item {
        id: gridPage
        objectName: "projectGridPage"
        anchors.fill: parent
        visible: screen.projects.selectedProjectID === ""

        Item {
            id: titleRow
            width: parent.width
            height: screenController.topTitleRowHeight
            Text {
                anchors.centerIn: parent
                text: qsTr("Projects")
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                color: ColorResource.slateLight
            }
        }

        Item {
            id: countRow
            anchors.top: titleRow.bottom
            x: 24
            width: parent.width - 48
            height: newProject.height
            Text {
                objectName: "projectCount"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("%d Projects").replace("%d", screen.projects.filteredProjects.count)
                font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 24)
                color: ColorResource.slateLight
            }
            ProjectPlusPillButton {
                id: newProject
                objectName: "newProjectButton"
                anchors.right: parent.right
                title: "New Project"
                onClicked: screenController.newProject()
            }
        }

        ProjectSearchField {
            id: searchRow
            objectName: "projectSearch"
            anchors.top: countRow.bottom
            anchors.topMargin: 16
            x: 24
            text: screen.projects.searchText
            onEdited: text => screen.projects.searchText = text
        }

        ProjectEmptyStateView {
            objectName: "projectsEmptyState"
            anchors.top: searchRow.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            visible: screen.projects.filteredProjects.count === 0
            imageName: "noProjects"
            title: "Looking to start a project?"
            subtitle: "You don't have any projects yet. Create a new one\nto organize chats."
            buttonTitle: "New Project"
            onAction: screenController.newProject()
        }

        GridView {
            id: grid
            objectName: "projectGrid"
            readonly property int columns: screenController.columnCount(grid.width - 48)
            readonly property real columnWidth: screenController.columnWidth(grid.width - 48)
            anchors.top: searchRow.bottom
            anchors.topMargin: 16
            anchors.bottom: parent.bottom
            width: parent.width
            visible: screen.projects.filteredProjects.count > 0
            clip: true
            leftMargin: 24
            rightMargin: 24
            bottomMargin: 24
            cellWidth: grid.columnWidth + 24
            cellHeight: grid.columnWidth * 150 / 240 + 12 + 24 + 10 + 24
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator {
                objectName: "projectGridScrollIndicator"
            }
            model: screen.projects.filteredProjects
            // Filtered on every keystroke: no cards built ahead, which a keystroke would cut
            // off half built.
            cacheBuffer: 0
            delegate: Item {
                id: cell
                required property string projectID
                required property string name
                required property int chatCount
                width: grid.cellWidth
                height: grid.cellHeight
                ProjectGridCard {
                    objectName: "projectCard"
                    width: grid.columnWidth
                    projectID: cell.projectID
                    name: cell.name
                    chatCount: cell.chatCount
                    onTap: screenController.openProject(cell.projectID)
                    onDeleteRequest: screenController.requestDelete(cell.projectID)
                    onRenameRequest: screenController.requestRename(cell.projectID)
                }
            }
        }
    }

    Repeater {
        objectName: "projectPageLoader"
        model: (screen.projects.selectedProjectID !== "") ? 1 : 0
        delegate: ProjectDetailView { anchors.fill: parent }
    }

    Repeater {
        model: (screen.projects.showDeleteDialog) ? 1 : 0
        delegate: DeleteProjectDialog { anchors.fill: parent }
    }

    Repeater {
        model: (screenController.projectForRename !== undefined) ? 1 : 0
        delegate: Component {
            ProjectRenameDialog {
                text: screenController.projectRenameText
                onTextEdited: text => screenController.projectRenameText = text
                onCancel: screenController.cancelRename()
                onConfirm: screenController.confirmRename()
            }
        }
    }

    Repeater {
        model: (screenController.showProjectCreateDialog) ? 1 : 0
        delegate: Component {
            ProjectCreateDialog {
                text: screenController.projectCreateName
                onTextEdited: text => screenController.projectCreateName = text
                onCancel: screenController.cancelCreate()
                onConfirm: screenController.confirmCreate()
            }
        }
    }
}
