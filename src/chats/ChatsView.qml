pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// The chats screen: every chat that is not archived, filtered by title, pinned first and in
// dated sections, with the per-chat actions, their dialogs and the export alert.
Item {
    id: screen
    objectName: "chatsView"

    readonly property ChatsViewModel viewModel: ChatsViewModel {}
    readonly property ChatListModel chats: screen.viewModel.chats
    readonly property ChatActions actions: screen.viewModel.actions

    Component.onCompleted: screen.viewModel.appear()

    // Ages move on only while someone can see them.
    Binding {
        target: screen.chats
        property: "agesLive"
        value: screen.visible && screen.Window.window !== null && screen.Window.window.visible
    }

    component NewChatButton: Rectangle {
        id: newChatButton
        signal clicked
        objectName: "newChatButton"
        width: buttonRow.implicitWidth + 16
        height: buttonRow.implicitHeight + 16
        radius: 8
        color: ColorResource.slateLight
        Row {
            id: buttonRow
            anchors.centerIn: parent
            spacing: 4
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                name: "Plus"
                color: ColorResource.ivoryDark
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("New Chat")
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                color: ColorResource.ivoryDark
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: newChatButton.clicked()
        }
    }

    Item {
        id: titleRow
        width: parent.width
        height: 52
        Text {
            anchors.centerIn: parent
            text: qsTr("Chats")
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: ColorResource.slateLight
        }
    }

    Item {
        id: countRow
        anchors.top: titleRow.bottom
        x: 24
        width: parent.width - 48
        height: Math.max(countText.implicitHeight, headerButton.height)
        Text {
            id: countText
            objectName: "chatCount"
            anchors.verticalCenter: parent.verticalCenter
            text: screen.viewModel.countText
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 24)
            color: ColorResource.slateLight
        }
        NewChatButton {
            id: headerButton
            onClicked: screen.viewModel.newChat()
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Rectangle {
        id: searchBox
        objectName: "searchBox"
        anchors.top: countRow.bottom
        anchors.topMargin: 16
        x: 24
        width: Math.min(320, parent.width - 48)
        height: 36
        radius: 8
        color: ColorResource.ivoryMedium

        AppIcon {
            id: searchIcon
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: "search"
            color: ColorResource.cloudLight
        }
        TextInput {
            id: searchField
            objectName: "searchField"
            anchors.left: searchIcon.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
            color: ColorResource.slateLight
            selectByMouse: true
            onTextEdited: {
                screen.chats.searchText = searchField.text
                // The results read from the top, wherever the list stood.
                list.positionViewAtBeginning()
            }
            Text {
                visible: searchField.text.length === 0
                text: qsTr("Search...")
                font: searchField.font
                color: ColorResource.cloudLight
            }
        }
    }

    Item {
        id: content
        anchors.top: searchBox.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Column {
            objectName: "chatsEmptyState"
            visible: screen.chats.chatCount === 0
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 16

            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 170
                height: 100
                name: "noChats"
                color: ColorResource.cloudMedium
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Ready to start chatting?")
                font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 18)
                color: ColorResource.slateLight
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("You don’t have any chats yet. Start a new one to begin a conversation.")
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
                color: ColorResource.cloudMedium
            }
            NewChatButton {
                objectName: "emptyStateNewChatButton"
                onClicked: screen.viewModel.newChat()
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }

        ListView {
            id: list
            objectName: "chatList"
            visible: screen.chats.chatCount > 0
            anchors.fill: parent
            clip: true
            model: screen.chats
            bottomMargin: 20
            boundsBehavior: Flickable.StopAtBounds
            // Rows are made as they come into sight, none ahead: each keystroke of a search
            // replaces the rows in sight, so rows made ahead were thrown away by the next
            // keystroke, which also paid for finishing them.
            cacheBuffer: 0
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            delegate: Item {
                id: entry
                required property bool isHeading
                required property string title
                required property string chatId
                required property string relativeTime
                required property string projectName
                required property bool isPinned

                width: list.width
                height: entry.isHeading ? 20 + headingText.implicitHeight + 6 : 66

                Text {
                    id: headingText
                    objectName: "sectionHeading"
                    visible: entry.isHeading
                    x: 24
                    y: 20
                    width: parent.width - 48
                    // A hidden text is still laid out: a chat's row leaves it empty.
                    text: entry.isHeading ? entry.title : ""
                    textFormat: Text.PlainText
                    font: AppFonts.font("GoogleSansFlex120pt-Medium", 11)
                    color: ColorResource.cloudMedium
                }

                ChatListRow {
                    visible: !entry.isHeading
                    x: 24
                    width: parent.width - 48
                    chatId: entry.chatId
                    title: entry.isHeading ? "" : entry.title
                    relativeTime: entry.relativeTime
                    projectName: entry.projectName
                    isPinned: entry.isPinned
                    exportFormats: screen.actions.exportFormats
                    onTapped: screen.viewModel.openChat(entry.chatId)
                    onRenameRequested: screen.viewModel.requestRename(entry.chatId)
                    onPinRequested: screen.viewModel.togglePin(entry.chatId)
                    onArchiveRequested: screen.viewModel.archive(entry.chatId)
                    onMoveProjectRequested: screen.viewModel.requestMove(entry.chatId)
                    onDeleteRequested: screen.viewModel.requestDelete(entry.chatId)
                    onExportRequested: rawFormat => screen.viewModel.exportChat(entry.chatId, rawFormat)
                }
            }
        }
    }

    // The dialogs are made the first time one is asked for: most openings show none.
    Loader {
        id: dialogs
        objectName: "chatsScreenDialogs"
        anchors.fill: parent
        readonly property bool asked: screen.viewModel.chatForRename !== null
                                      || screen.viewModel.chatForMove !== null
                                      || screen.viewModel.chatForDelete !== null
        onAskedChanged: {
            if (dialogs.asked && !dialogs.item)
                dialogs.setSource(Qt.resolvedUrl("ChatsScreenDialogs.qml"),
                                  { viewModel: screen.viewModel });
        }
    }

    AppAlertView {
        id: exportAlert
        objectName: "exportAlert"
        visible: screen.actions.exportAlertMessage !== undefined
        title: screen.actions.exportAlertIsSuccess ? qsTr("Export Complete") : qsTr("Export Failed")
        message: screen.actions.exportAlertMessage !== undefined ? screen.actions.exportAlertMessage : ""
        onDismiss: screen.actions.dismissExportAlert()
    }
}
