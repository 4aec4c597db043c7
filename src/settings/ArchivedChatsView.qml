pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// The page "Archived": the archived chats with their count and a title search. A row opens
// its chat; its menu unarchives it or, after a ticked confirmation, deletes it.
Item {
    id: page
    objectName: "archivedChatsView"

    // The chat whose deletion is being confirmed: its id text, empty while none.
    property string chatForDeleteId
    property string chatForDeleteTitle

    // Deletes the chat whose deletion was confirmed.
    function deleteChosenChat() {
        archived.deleteChat(page.chatForDeleteId);
        page.chatForDeleteId = "";
    }

    ArchivedChatsModel {
        id: archived
        objectName: "archivedChatsModel"
        searchText: searchField.text
    }

    Component.onCompleted: archived.reload()

    Column {
        id: top
        width: parent.width

        SettingsPageHeader {
            title: "Archived"
        }

        Text {
            objectName: "archivedCount"
            x: 24
            width: parent.width - 48
            text: qsTr("%d Chats").replace("%d", archived.count)
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 24)
            color: ColorResource.slateLight
        }

        Item {
            width: 1
            height: 16
        }

        Rectangle {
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
                objectName: "archivedSearchField"
                anchors.left: searchIcon.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
                color: ColorResource.slateLight

                Text {
                    anchors.fill: parent
                    visible: searchField.text.length === 0
                    text: qsTr("Search archived chats...")
                    font: searchField.font
                    color: ColorResource.cloudMedium
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "archivedList"
        visible: archived.count > 0
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        x: 24
        width: parent.width - 48
        topMargin: 10
        bottomMargin: 20
        clip: true
        model: archived
        // Filtered on every keystroke: no rows built ahead, which a keystroke would cut off
        // half built.
        cacheBuffer: 0
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: chatRow

            required property string chatId
            required property string title
            required property string relativeTime
            required property string projectName
            readonly property string shownTitle: chatRow.title.length > 0 ? chatRow.title
                                                                           : qsTr("Untitled Chat")
            readonly property bool isHovered: rowPointer.containsMouse || menuPointer.containsMouse

            objectName: "archivedChatRow"
            width: ListView.view.width
            height: 66

            function openActions() {
                if (!actionsLoader.item) {
                    actionsLoader.setSource(Qt.resolvedUrl("ArchivedChatActionsPopover.qml"),
                                            { parent: menuButton });
                    const actions = actionsLoader.item;
                    actions.unarchiveChosen.connect(() => archived.unarchive(chatRow.chatId));
                    actions.deleteChosen.connect(() => {
                        page.chatForDeleteTitle = chatRow.shownTitle;
                        page.chatForDeleteId = chatRow.chatId;
                    });
                }
                actionsLoader.item.open();
            }

            Rectangle {
                objectName: "archivedChatRowFill"
                anchors.fill: parent
                radius: 8
                color: ColorResource.withOpacity(ColorResource.slateLight, chatRow.isHovered ? 0.06 : 0)
                Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
            }

            MouseArea {
                id: rowPointer
                objectName: "archivedChatRowArea"
                anchors.fill: parent
                hoverEnabled: true
                onClicked: archived.openChat(chatRow.chatId)
            }

            Column {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24 - 32 - 8
                spacing: 4

                Text {
                    objectName: "archivedChatTitle"
                    width: parent.width
                    text: chatRow.shownTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                    color: ColorResource.slateLight
                }

                Row {
                    spacing: 6
                    Text {
                        objectName: "archivedChatTime"
                        text: chatRow.relativeTime
                        textFormat: Text.PlainText
                        font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
                        color: ColorResource.cloudMedium
                    }
                    Text {
                        visible: chatRow.projectName.length > 0
                        text: "\u2022"
                        font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
                        color: ColorResource.cloudMedium
                    }
                    Text {
                        objectName: "archivedChatProject"
                        visible: chatRow.projectName.length > 0
                        text: chatRow.projectName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: AppFonts.font("GoogleSansFlex120pt-Medium", 11)
                        color: ColorResource.brandBase
                    }
                }
            }

            Rectangle {
                id: menuButton
                objectName: "archivedChatMenuButton"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 8
                color: ColorResource.withOpacity(ColorResource.ivoryMedium, chatRow.isHovered ? 1 : 0)
                Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }

                AppIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "menu"
                    color: ColorResource.slateLight
                }

                MouseArea {
                    id: menuPointer
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: chatRow.openActions()
                }

                Loader {
                    id: actionsLoader
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                x: 12
                width: parent.width - 24
                height: 0.5
                color: ColorResource.withOpacity(ColorResource.miscBorder, 0.4)
            }
        }
    }

    Column {
        objectName: "archivedEmptyState"
        visible: archived.count === 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: top.height + (page.height - top.height - height) / 2
        spacing: 12

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 170
            height: 100
            name: "noChats"
            color: ColorResource.cloudMedium
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("No archived chats")
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 18)
            color: ColorResource.slateLight
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Archived chats will appear here.")
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
            color: ColorResource.cloudMedium
        }
    }

    // The deletion's confirmation, made when first asked for.
    Loader {
        id: deleteDialog
        anchors.fill: parent
        readonly property bool asked: page.chatForDeleteId.length > 0
        onAskedChanged: {
            if (deleteDialog.asked && !deleteDialog.item)
                deleteDialog.setSource(Qt.resolvedUrl("ArchivedChatDeleteDialog.qml"),
                                       { page: page });
        }
    }
}
