import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// The navigation column at the window's leading edge: the product title, six entries, the
// newest chats under "Recents", then "How to Use" and "Settings" at the bottom. It keeps no
// state: what is selected and what a tap does come from the root view model.
Rectangle {
    id: sidebar

    readonly property bool hasRecents: RootViewModel.recentRows.length > 0

    // "Check for Updates…" was chosen from the title's menu; the window starts the check.
    signal checkForUpdatesRequested()

    function selected(entry: int): bool {
        return (RootViewModel.selectedEntryMask & (1 << entry)) !== 0;
    }

    width: 232
    color: ColorResource.ivoryMedium

    // An 18-point catalogue icon, white on the selected entry.
    component EntryIcon: AppIcon {
        required property bool selected
        width: 18
        height: 18
        color: selected ? ColorResource.miscWhite : ColorResource.slateLight
    }

    // A key hint such as "Ctrl+K"; a label only, the keys belong to the root view.
    component ShortcutHint: Rectangle {
        property alias text: hintText.text
        width: hintText.implicitWidth + 12
        height: hintText.implicitHeight + 2
        radius: 4
        color: ColorResource.ivoryLight
        Text {
            textFormat: Text.PlainText
            id: hintText
            anchors.centerIn: parent
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 12)
            color: ColorResource.cloudMedium
        }
    }

    component Divider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: ColorResource.miscBorder
    }

    Column {
        id: column
        anchors.fill: parent

        // Title row.
        Item {
            width: sidebar.width
            height: 59
            Row {
                x: 12
                y: 24 + (parent.height - 24 - height) / 2
                spacing: 8
                AppIcon {
                    objectName: "sidebarAppIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    height: 28
                    name: "icon"
                    // The program's commands: there is no application menu, and the tray
                    // may be off or missing.
                    TapHandler { onTapped: appMenu.open() }
                    Popup {
                        id: appMenu
                        y: parent.height + 4
                        padding: 8
                        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                        background: Rectangle {
                            radius: 10
                            color: ColorResource.ivoryMedium
                            border.width: 1
                            border.color: ColorResource.miscBorder
                        }
                        contentItem: ProjectPopoverActionRow {
                            objectName: "checkForUpdatesAction"
                            width: 200
                            title: "Check for Updates…"
                            icon: "arrow.down.circle"
                            onAction: {
                                appMenu.close();
                                sidebar.checkForUpdatesRequested();
                            }
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "sidebarTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    // The product name and the key hints are not translated.
                    text: "Mirelo"
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 18)
                    color: ColorResource.brandBase
                }
            }
        }

        Divider {}

        Column {
            id: navigation
            x: 8
            topPadding: 8
            bottomPadding: 8
            width: sidebar.width - 16
            spacing: 8

            SidebarRow {
                objectName: "entryNewChat"
                width: parent.width
                title: "New Chat"
                leftView: Item {
                    width: 18
                    height: 18
                    Rectangle {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        radius: 8
                        // Turned so the gradient runs from the top-leading to the
                        // bottom-trailing corner.
                        rotation: -45
                        gradient: Gradient {
                            GradientStop { position: 0; color: ColorResource.brandBase }
                            GradientStop { position: 1; color: ColorResource.brandSecondary }
                        }
                    }
                    AppIcon {
                        anchors.centerIn: parent
                        width: 12
                        height: 12
                        name: "Plus"
                        color: ColorResource.miscWhite
                    }
                }
                rightView: ShortcutHint { text: "Ctrl+N" }
                isSelected: sidebar.selected(RootViewModel.NewChatEntry)
                TapHandler { onTapped: RootViewModel.activate(RootViewModel.NewChatEntry) }
            }
            SidebarRow {
                id: searchEntry
                objectName: "entrySearch"
                width: parent.width
                title: "Search"
                leftView: EntryIcon { name: "AI Search"; selected: searchEntry.isSelected }
                rightView: ShortcutHint { text: "Ctrl+K" }
                isSelected: sidebar.selected(RootViewModel.SearchEntry)
                TapHandler { onTapped: RootViewModel.activate(RootViewModel.SearchEntry) }
            }
            SidebarRow {
                id: projectsEntry
                objectName: "entryProjects"
                width: parent.width
                title: "Projects"
                leftView: EntryIcon { name: "folder"; selected: projectsEntry.isSelected }
                isSelected: sidebar.selected(RootViewModel.ProjectsEntry)
                TapHandler { onTapped: RootViewModel.activate(RootViewModel.ProjectsEntry) }
            }
            SidebarRow {
                id: chatsEntry
                objectName: "entryChats"
                width: parent.width
                title: "Chats"
                leftView: EntryIcon { name: "chat"; selected: chatsEntry.isSelected }
                isSelected: sidebar.selected(RootViewModel.ChatsEntry)
                TapHandler { onTapped: RootViewModel.activate(RootViewModel.ChatsEntry) }
            }
            SidebarRow {
                id: imagesEntry
                objectName: "entryImageGeneration"
                width: parent.width
                title: "Image Generation"
                leftView: EntryIcon { name: "Image"; selected: imagesEntry.isSelected }
                isSelected: sidebar.selected(RootViewModel.ImageGenerationEntry)
                TapHandler { onTapped: RootViewModel.activate(RootViewModel.ImageGenerationEntry) }
            }
            SidebarRow {
                id: artifactsEntry
                objectName: "entryArtifacts"
                width: parent.width
                title: "Code Artifacts"
                leftView: Item {
                    width: 18
                    height: 18
                    EntryIcon {
                        anchors.centerIn: parent
                        width: 17
                        height: 17
                        name: "shippingbox"
                        selected: artifactsEntry.isSelected
                    }
                }
                rightView: EntryIcon {
                    width: 12
                    height: 12
                    name: "chevron.right"
                    selected: artifactsEntry.isSelected
                }
                isSelected: sidebar.selected(RootViewModel.ArtifactsEntry)
                TapHandler { onTapped: RootViewModel.activate(RootViewModel.ArtifactsEntry) }
            }
        }

        // Recents, or empty space, taking all the height the other parts leave.
        Item {
            id: recents
            objectName: "recentsSection"
            width: sidebar.width
            height: Math.max(0, sidebar.height - y - bottomBlock.height)

            Text {
                textFormat: Text.PlainText
                id: recentsHeader
                objectName: "recentsHeader"
                x: 16
                y: 12
                width: parent.width - 32
                visible: sidebar.hasRecents
                text: qsTr("Recents")
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 10)
                color: ColorResource.cloudMedium
            }

            Flickable {
                id: recentsList
                objectName: "recentsList"
                y: recentsHeader.y + recentsHeader.height + 4
                width: parent.width
                height: Math.max(0, parent.height - y)
                visible: sidebar.hasRecents
                clip: true
                contentWidth: width
                contentHeight: recentsColumn.height
                // Scrolls only when the rows do not fit; no scroll indicators.
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: recentsColumn
                    width: recentsList.width
                    Repeater {
                        objectName: "recentsRepeater"
                        model: RootViewModel.recentRows
                        RecentChatRow {
                            id: recentRow
                            required property var modelData
                            objectName: "recentRow"
                            x: 8
                            width: parent ? parent.width - 16 : 0
                            chat: recentRow.modelData
                            isPinned: recentRow.modelData.isPinned
                            TapHandler { onTapped: RootViewModel.openRecent(recentRow.modelData.id) }
                        }
                    }
                }
            }
        }

        Column {
            id: bottomBlock
            width: sidebar.width

            Divider {}

            Item {
                width: sidebar.width
                height: 8 + 34 + 8
                SidebarRow {
                    objectName: "entryHowToUse"
                    x: 8
                    y: 8
                    width: sidebar.width - 16
                    title: "How to Use"
                    leftView: Item {
                        width: 18
                        height: 18
                        AppIcon {
                            anchors.centerIn: parent
                            width: 17
                            height: 17
                            name: "questionmark.circle"
                            color: ColorResource.slateLight
                        }
                    }
                    isSelected: false
                    TapHandler { onTapped: RootViewModel.activate(RootViewModel.HowToUseEntry) }
                }
            }
            Item {
                width: sidebar.width
                height: 34 + 8
                SidebarRow {
                    id: settingsEntry
                    objectName: "entrySettings"
                    x: 8
                    width: sidebar.width - 16
                    title: "Settings"
                    leftView: EntryIcon { name: "settings"; selected: settingsEntry.isSelected }
                    isSelected: sidebar.selected(RootViewModel.SettingsEntry)
                    TapHandler { onTapped: RootViewModel.activate(RootViewModel.SettingsEntry) }
                }
            }
        }
    }
}
