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

    // True from a click on "Exit Incognito Mode" until the empty state has faded in; other
    // switches between the conversation and the empty state are immediate.
    property bool fadingToEmptyState: false

    function exitIncognito() {
        chatView.fadingToEmptyState = session.messages.count > 0
        controller.startNewChatInSelectedProject()
    }

    component ScreenFade: NumberAnimation {
        duration: 200
        easing.type: Easing.InOutQuad
    }

    ChatEmptyStateView {
        anchors.fill: parent
        opacity: session.messages.count === 0 ? 1 : 0
        visible: opacity > 0
        enabled: session.messages.count === 0
        Behavior on opacity {
            enabled: chatView.fadingToEmptyState
            ScreenFade {
                objectName: "emptyStateFade"
            }
        }
        // Animations inside a behaviour report no end of their own.
        onOpacityChanged: {
            if (opacity === 1)
                chatView.fadingToEmptyState = false
        }
        viewModel: session
        screen: controller
        suggestions: chatView.suggestions
    }

    Item {
        anchors.fill: parent
        opacity: session.messages.count > 0 ? 1 : 0
        visible: opacity > 0
        enabled: session.messages.count > 0
        Behavior on opacity {
            enabled: chatView.fadingToEmptyState
            ScreenFade {
                objectName: "conversationFade"
            }
        }
        Item {
            objectName: "activeChatView"
            anchors.fill: parent

            ChatTitleBar {
                id: titleBar
                width: parent.width
                viewModel: session
                screen: controller
                onExitIncognito: chatView.exitIncognito()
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
                    anchors.bottomMargin: 16
                    width: parent.width
                    viewModel: session
                    screen: controller
                }

                // Padded 24 left and right and 16 above and below, inside the column.
                ChatInputView {
                    id: composer
                    objectName: "chatComposer"
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 16
                    x: 24
                    width: parent.width - 48
                    viewModel: session
                    placeholder: "Ask Mirelo anything..."
                }
            }
        }
    }

    // The screen's own dialogs and alerts, without animation, bottom to top. Each is made when
    // it shows, so it starts afresh at every showing and costs nothing while hidden. An alert
    // takes the keyboard when it shows, so Return and Escape dismiss it. Qt 6.4's qmllint does
    // not let components use the ids around them; these are only made here, in this file's
    // context.
    // qmllint disable unqualified
    Loader {
        anchors.fill: parent
        active: controller.createProjectDialog.shown
        sourceComponent: CreateProjectDialog {
            dialogState: controller.createProjectDialog
            screen: controller
        }
    }

    Loader {
        anchors.fill: parent
        active: controller.showRenameDialog
        sourceComponent: ChatRenameDialog {
            text: controller.renameText
            onTextEdited: text => controller.renameText = text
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

    Loader {
        anchors.fill: parent
        active: controller.exportAlertMessage !== undefined
        sourceComponent: AppAlertView {
            objectName: "exportAlert"
            title: controller.exportAlertIsSuccess ? qsTr("Export Complete") : qsTr("Export Failed")
            message: controller.exportAlertMessage !== undefined ? controller.exportAlertMessage : ""
            onDismiss: controller.dismissExportAlert()
        }
    }

    Loader {
        anchors.fill: parent
        active: controller.showNoInternetAlert
        sourceComponent: AppAlertView {
            objectName: "offlineAlert"
            title: qsTr("No Internet Connection")
            message: qsTr("Please check your internet connection and try again.")
            onDismiss: controller.showNoInternetAlert = false
        }
    }

    Loader {
        anchors.fill: parent
        active: controller.shareNotice !== ""
        sourceComponent: AppAlertView {
            objectName: "shareNoticeAlert"
            title: qsTr("Share")
            message: controller.shareNotice
            onDismiss: controller.shareNotice = ""
        }
    }

    Loader {
        anchors.fill: parent
        active: controller.unreadableNotice !== ""
        sourceComponent: AppAlertView {
            objectName: "unreadableAlert"
            title: qsTr("Messages Not Readable")
            message: controller.unreadableNotice
            onDismiss: controller.unreadableNotice = ""
        }
    }
}
