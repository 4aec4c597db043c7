pragma ComponentBehavior: Bound
import QtQuick
import Lanternfox

// The chat screen. It owns one chat session for as long as it is shown (the root view builds
// it afresh each time the screen opens, so leaving ends the session and its connection); the
// controller next to it follows the selected chat and keeps the application flags.
Item {
    id: chatView
    objectName: "chatView"

    readonly property ChatViewModel viewModel: session
    readonly property ChatScreenController screen: controller
    // English prompts of the empty state.
    readonly property var suggestions: ["Help me pack for my trip to Las Vegas next week",
        "Summarize the following article in one paragraph",
        "Write a to-do list for a personal project"]

    ChatViewModel {
        id: session
    }

    ChatScreenController {
        id: controller
        viewModel: session
    }

    Component.onCompleted: controller.appear()
    Component.onDestruction: controller.disappear()

    Rectangle {
        anchors.fill: parent
        color: ColorResource.ivoryDark
    }

    Loader {
        objectName: "emptyStateLoader"
        anchors.fill: parent
        active: session.messages.count === 0
        sourceComponent: ChatEmptyStateView {
            viewModel: session
            screen: controller
            suggestions: chatView.suggestions
        }
    }

    Loader {
        objectName: "activeChatLoader"
        anchors.fill: parent
        active: session.messages.count > 0
        sourceComponent: Item {
            objectName: "activeChatView"

            ChatTitleBar {
                id: titleBar
                width: parent.width
                viewModel: session
                screen: controller
            }

            Item {
                anchors.top: titleBar.bottom
                anchors.bottom: parent.bottom
                anchors.topMargin: 12
                anchors.bottomMargin: 12
                x: 120
                width: parent.width - 240

                MessageListView {
                    anchors.top: parent.top
                    anchors.bottom: composer.top
                    anchors.bottomMargin: 12
                    width: parent.width
                    viewModel: session
                    screen: controller
                }

                ChatInputView {
                    id: composer
                    objectName: "chatComposer"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    viewModel: session
                    placeholder: "Ask Mirelo anything..."
                    maxAttachmentCount: 3
                    maxInputCharacters: 5000
                }
            }
        }
    }

    // The screen's own dialogs, without animation, bottom to top.
    Loader {
        anchors.fill: parent
        active: session.showCreateProjectDialog
        sourceComponent: CreateProjectDialog {
            viewModel: session
            screen: controller
        }
    }

    Loader {
        anchors.fill: parent
        active: controller.showRenameDialog
        sourceComponent: ChatRenameDialog {
            text: controller.renameText
            onTextChanged: controller.renameText = text
            onCancel: controller.showRenameDialog = false
            onConfirm: controller.confirmRename()
        }
    }

    Loader {
        anchors.fill: parent
        active: controller.showDeleteConfirmation
        sourceComponent: ChatDeleteConfirmationDialog {
            chatTitle: session.chatTitle
            onCancel: controller.showDeleteConfirmation = false
            onConfirm: controller.confirmDelete()
        }
    }

    // Alerts.
    Loader {
        objectName: "exportAlertLoader"
        anchors.fill: parent
        active: controller.exportAlertMessage !== undefined
        sourceComponent: AppAlertView {
            objectName: "exportAlert"
            title: controller.exportAlertIsSuccess ? qsTr("Export Complete") : qsTr("Export Failed")
            message: controller.exportAlertMessage
            onDismiss: controller.dismissExportAlert()
        }
    }

    Loader {
        objectName: "offlineAlertLoader"
        anchors.fill: parent
        active: controller.shownointernetAlert
        sourceComponent: AppAlertView {
            title: qsTr("No Internet Connection")
            message: qsTr("Please check your internet connection and try again.")
            onDismiss: controller.shownointernetAlert = false
        }
    }

    Loader {
        objectName: "shareNoticeLoader"
        anchors.fill: parent
        active: controller.shareNotice !== ""
        sourceComponent: AppAlertView {
            title: qsTr("Share")
            message: controller.shareNotice
            onDismiss: controller.shareNotice = ""
        }
    }
}
