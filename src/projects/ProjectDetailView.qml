pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Lanternfox

// The page of the selected project: back button, name and actions popover, the chat count
// with "New Chat", the search field and the project's chats, with the page's own dialogs.
Item {
    id: page
    objectName: "projectDetailView"

    readonly property ProjectViewModel projects: ProjectViewModel
    readonly property alias controller: pageController

    ProjectDetailController {
        id: pageController
    }

    Item {
        id: header
        x: 24
        width: parent.width - 48
        height: pageController.topTitleRowHeight

        Item {
            objectName: "projectBackButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            AppIcon {
                objectName: "projectBackArrow"
                anchors.centerIn: parent
                width: 16
                height: 16
                name: "arrow.left"
                color: ColorResource.cloudMedium
            }
            MouseArea {
                anchors.fill: parent
                onClicked: pageController.goBack()
            }
        }

        Text {
            objectName: "projectPageName"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * 60)
            text: page.projects.selectedProject ? page.projects.selectedProject.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: ColorResource.slateLight
        }

        Rectangle {
            id: actionsButton
            objectName: "projectPageActionsButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 8
            color: ColorResource.ivoryDark
            AppIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: "menu"
                color: ColorResource.slateLight
            }
            MouseArea {
                anchors.fill: parent
                onClicked: pageController.showActionsPopover = true
            }

            AppPopover {
                arrowEdge: PopoverPlacement.Top
                width: 180
                visible: pageController.showActionsPopover
                holdsKeyboard: true
                closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                onClosed: pageController.showActionsPopover = false
                contentItem: Column {
                    objectName: "projectPagePopover"
                    ProjectCardPopoverActionRow {
                        objectName: "pageRenameAction"
                        width: parent.width
                        title: "Rename"
                        icon: "pen"
                        onAction: pageController.requestProjectRename()
                    }
                    Item {
                        width: parent.width
                        height: 13
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: 1
                            color: ColorResource.withOpacity(ColorResource.miscBorder, 0.35)
                        }
                    }
                    ProjectCardPopoverActionRow {
                        objectName: "pageDeleteAction"
                        width: parent.width
                        title: "Delete"
                        icon: "trash-can"
                        destructive: true
                        onAction: pageController.requestProjectDelete()
                    }
                }
            }
        }
    }

    Item {
        id: countRow
        anchors.top: header.bottom
        x: 24
        width: parent.width - 48
        height: newChat.height
        Text {
            objectName: "chatCount"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("%d Chats").replace("%d", page.projects.filteredChats.count)
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 24)
            color: ColorResource.slateLight
        }
        ProjectPlusPillButton {
            id: newChat
            objectName: "newChatButton"
            anchors.right: parent.right
            title: "New Chat"
            onClicked: pageController.newChat()
        }
    }

    ProjectSearchField {
        id: searchRow
        objectName: "chatSearch"
        anchors.top: countRow.bottom
        anchors.topMargin: 16
        x: 24
        text: page.projects.detailSearchText
        onEdited: text => page.projects.detailSearchText = text
    }

    ProjectEmptyStateView {
        objectName: "chatsEmptyState"
        anchors.top: searchRow.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: page.projects.filteredChats.count === 0
        imageName: "noChats"
        title: "No chats in this project yet"
        subtitle: "Start a new chat to begin a conversation in this project."
        buttonTitle: "New Chat"
        onAction: pageController.newChat()
    }

    ListView {
        id: list
        objectName: "projectChatList"
        anchors.top: searchRow.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width
        visible: page.projects.filteredChats.count > 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        model: page.projects.filteredChats
        // Filtered on every keystroke: no rows built ahead, which a keystroke would cut off
        // half built.
        cacheBuffer: 0
        delegate: Item {
            id: cell
            required property string chatID
            required property string title
            required property var createdAt
            width: list.width
            height: 72
            ProjectChatRow {
                objectName: "projectChatRow"
                x: 24
                width: parent.width - 48
                chatID: cell.chatID
                title: cell.title
                createdAt: cell.createdAt
                isPinned: {
                    MainViewModel.chatLists.pinnedChatIDs;
                    return MainViewModel.chatLists.isPinned(cell.chatID);
                }
                onOpen: pageController.openChat(cell.chatID)
                onRenameRequest: pageController.requestChatRename(cell.chatID)
                onPinToggle: pageController.togglePin(cell.chatID)
                onArchiveRequest: pageController.archiveChat(cell.chatID)
                onChangeProjectRequest: pageController.requestChatMove(cell.chatID)
                onRemoveFromProjectRequest: pageController.removeChatFromProject(cell.chatID)
                onDeleteRequest: pageController.requestChatDelete(cell.chatID)
            }
        }
    }

    Repeater {
        model: (pageController.showProjectRenameDialog) ? 1 : 0
        delegate: Component {
            ProjectRenameDialog {
                text: pageController.projectRenameText
                onTextEdited: text => pageController.projectRenameText = text
                onCancel: pageController.cancelProjectRename()
                onConfirm: pageController.confirmProjectRename()
            }
        }
    }

    Repeater {
        model: (pageController.chatForRename !== undefined) ? 1 : 0
        delegate: Component {
            ProjectChatRenameDialog {
                text: pageController.chatRenameText
                onTextEdited: text => pageController.chatRenameText = text
                onCancel: pageController.cancelChatRename()
                onConfirm: pageController.confirmChatRename()
            }
        }
    }

    Repeater {
        model: (pageController.chatForMove !== undefined) ? 1 : 0
        delegate: Component {
            ProjectChatMoveDialog {
                projects: page.projects.projects
                currentProjectID: pageController.chatForMove ? pageController.chatForMove.projectID : ""
                selectedProjectID: pageController.selectedMoveProjectID
                onSelectedProjectIDChanged: pageController.selectedMoveProjectID = selectedProjectID
                onCancel: pageController.cancelChatMove()
                onConfirm: pageController.confirmChatMove()
            }
        }
    }

    Repeater {
        model: (pageController.chatForDelete !== undefined) ? 1 : 0
        delegate: Component {
            ProjectChatDeleteDialog {
                chatTitle: pageController.chatForDelete ? pageController.chatForDelete.title : ""
                onCancel: pageController.cancelChatDelete()
                onConfirm: pageController.confirmChatDelete()
            }
        }
    }
}
