pragma ComponentBehavior: Bound
import QtQuick
import Lanternfox

// The chats screen's rename, move and delete dialogs. Each shows while its chat is set; what
// it edits lives in the view model, and the delete dialog's tick starts unticked each time.
Item {
    id: dialogs

    required property ChatsViewModel viewModel

    ChatRenameDialog {
        visible: dialogs.viewModel.chatForRename !== null
        text: dialogs.viewModel.renameText
        onTextEdited: text => dialogs.viewModel.renameText = text
        onCancel: dialogs.viewModel.cancelRename()
        onConfirm: dialogs.viewModel.confirmRename()
    }

    ChatMoveProjectDialog {
        readonly property var chat: dialogs.viewModel.chatForMove
        visible: chat !== null
        projects: dialogs.viewModel.projects
        currentProjectID: chat ? chat.projectId : ""
        currentProjectName: chat ? dialogs.viewModel.projectNameOf(chat.projectId) : null
        selectedProjectID: dialogs.viewModel.selectedMoveProjectID
        onSelect: projectId => dialogs.viewModel.selectedMoveProjectID = projectId
        onCancel: dialogs.viewModel.cancelMove()
        onConfirm: dialogs.viewModel.confirmMove()
    }

    ChatDeleteConfirmationDialog {
        visible: dialogs.viewModel.chatForDelete !== null
        chatTitle: dialogs.viewModel.chatForDelete ? dialogs.viewModel.chatForDelete.title : ""
        onCancel: dialogs.viewModel.cancelDelete()
        onConfirm: dialogs.viewModel.confirmDelete()
    }
}
