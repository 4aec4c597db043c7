import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// The open chat's top row: title (or "Incognito Mode"), the web-search indicator, Share, and
// either the exit-incognito button or "More Actions" with the chat actions popover.
Item {
    id: bar
    objectName: "chatTitleBar"

    property ChatViewModel viewModel
    property ChatScreenController screen

    readonly property bool incognito: bar.viewModel ? bar.viewModel.isIncognito : false
    readonly property bool busy: bar.viewModel
                                 && (bar.viewModel.isStreaming || bar.viewModel.isEnhancingPrompt)
    readonly property bool inProject: bar.viewModel ? bar.viewModel.currentProjectID !== "" : false

    // "Exit Incognito Mode": the screen starts the new chat and fades to the empty state.
    signal exitIncognito

    height: 52

    Row {
        id: leading
        x: 24
        anchors.verticalCenter: parent.verticalCenter
        width: trailing.x - 12 - x
        spacing: 12

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.incognito
            width: 16
            height: 16
            name: "Incognito Fill"
            color: ColorResource.cloudMedium
        }
        Text {
            textFormat: Text.PlainText
            objectName: "chatTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (bar.incognito ? 28 : 0)
            text: bar.incognito ? qsTr("Incognito Mode") : (bar.viewModel ? bar.viewModel.chatTitle : "")
            elide: Text.ElideRight
            maximumLineCount: 1
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
            color: ColorResource.slateLight
        }
    }

    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Row {
            objectName: "searchingIndicator"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            visible: opacity > 0
            opacity: bar.viewModel && bar.viewModel.isSearching ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            BusyIndicator {
                objectName: "searchingSpinner"
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                padding: 0
                scale: 0.7
                running: parent.visible
                palette.dark: ColorResource.cloudMedium
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Searching the web…")
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 12)
                color: ColorResource.cloudMedium
            }
        }

        Item {
            id: shareButton
            objectName: "shareButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: !bar.incognito
            enabled: !bar.busy
            width: shareRow.width
            height: 28
            Row {
                id: shareRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 15
                    height: 15
                    name: "share"
                    color: ColorResource.cloudMedium
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Share")
                    font: AppFonts.font("GoogleSansFlex120pt-Medium", 13)
                    color: ColorResource.cloudMedium
                }
            }
            InstantTooltip {
                text: qsTr("Share")
                delay: 0.1
                placement: InstantTooltipPlacement.Bottom
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    const text = bar.screen.shareText();
                    if (text.length > 0) {
                        shareMenu.text = text;
                        shareMenu.open();
                    }
                }
            }
            ChatShareMenu {
                id: shareMenu
                y: shareButton.height + 4
                x: shareButton.width - width
                screen: bar.screen
            }
        }

        Item {
            objectName: "exitIncognitoButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.incognito
            enabled: !bar.busy
            width: 28
            height: 28
            AppIcon {
                anchors.centerIn: parent
                width: 14
                height: 14
                name: "xmark"
                color: ColorResource.cloudMedium
            }
            InstantTooltip {
                text: qsTr("Exit Incognito Mode")
                delay: 0.1
                placement: InstantTooltipPlacement.Bottom
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.exitIncognito()
            }
        }

        Rectangle {
            id: moreButton
            objectName: "moreActionsButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: !bar.incognito
            enabled: !bar.busy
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
            InstantTooltip {
                text: qsTr("More Actions")
                delay: 0.1
                placement: InstantTooltipPlacement.Bottom
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.screen.showActionsPopover = !bar.screen.showActionsPopover
            }

            Popup {
                id: actions
                y: moreButton.height + 6
                x: moreButton.width - width
                padding: 8
                visible: bar.screen ? bar.screen.showActionsPopover : false
                closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                onClosed: bar.screen.showActionsPopover = false
                background: Rectangle {
                    radius: 10
                    color: ColorResource.ivoryMedium
                    border.width: 1
                    border.color: ColorResource.miscBorder
                }

                // Its rows are made while it is open. Qt 6.4's qmllint does not let
                // components use the ids around them; this one is only made here.
                // qmllint disable unqualified
                contentItem: Loader {
                    active: actions.visible
                    sourceComponent: Column {
                        objectName: "chatActionsPopover"
                        width: 220

                        ProjectPopoverActionRow {
                            width: 220
                            objectName: "renameAction"
                            title: "Rename"
                            icon: "pen"
                            onAction: bar.screen.openRenameDialog()
                        }
                        ProjectPopoverActionRow {
                            width: 220
                            objectName: "pinAction"
                            title: bar.screen && bar.screen.isCurrentChatPinned ? "Unpin chat" : "Pin chat"
                            icon: "pin"
                            onAction: bar.screen.togglePinCurrentChat()
                        }
                        ProjectPopoverActionRow {
                            width: 220
                            objectName: "archiveAction"
                            title: "Archive"
                            icon: "archive"
                            onAction: bar.screen.archiveCurrentChat()
                        }
                        ProjectPopoverActionRow {
                            width: 220
                            objectName: "exportActionMarkdown"
                            title: "Export as Markdown"
                            icon: "upload"
                            onAction: bar.screen.exportCurrentChat("Markdown")
                        }
                        ProjectPopoverActionRow {
                            width: 220
                            objectName: "exportActionPDF"
                            title: "Export as PDF"
                            icon: "upload"
                            onAction: bar.screen.exportCurrentChat("PDF")
                        }
                        ProjectPopoverActionRow {
                            width: 220
                            objectName: "exportActionPlainText"
                            title: "Export as Plain Text"
                            icon: "upload"
                            onAction: bar.screen.exportCurrentChat("Plain Text")
                        }
                        ActionsPopoverDivider {
                            width: 220
                            lineColor: ColorResource.miscBorder
                        }
                        ProjectPopoverActionRow {
                            width: 220
                            objectName: "moveAction"
                            title: bar.inProject ? "Change Project" : "Add to Project"
                            icon: "folder-parent"
                            onAction: bar.screen.openMoveChatDialogForCurrentChat()
                        }
                        ProjectPopoverActionRow {
                            width: 220
                            objectName: "removeFromProjectAction"
                            visible: bar.inProject
                            height: visible ? 38 : 0
                            title: "Remove from Project"
                            icon: "folder-remove"
                            onAction: bar.screen.removeCurrentChatFromProject()
                        }
                        ActionsPopoverDivider {
                            width: 220
                            lineColor: ColorResource.miscBorder
                        }
                        ProjectPopoverActionRow {
                            width: 220
                            objectName: "deleteAction"
                            title: "Delete"
                            icon: "trash-can"
                            destructive: true
                            onAction: bar.screen.openDeleteConfirmation()
                        }
                    }
                }
            }
        }
    }
}
