pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Lanternfox

// The search palette over the main window: a search field, "Create New Chat" and the visible
// chats in dated sections, narrowed by title as the user types. The root view creates it each
// time it is shown and binds isPresented to the palette flag; the palette closes itself by
// emitting dismiss(animated): true fades it out (a click on the backdrop), false closes it at
// once (before opening a chat or starting a new one). It handles no keys of its own; its
// search field has the keyboard while it is shown.
FocusScope {
    id: overlay
    objectName: "searchOverlay"

    required property bool isPresented
    readonly property SearchOverlayController controller: SearchOverlayController {
        onCloseRequested: overlay.dismiss(false)
    }
    readonly property ChatListModel chats: overlay.controller.chats

    signal dismiss(bool animated)

    anchors.fill: parent
    Component.onCompleted: overlay.controller.appear()

    // Whatever had the keyboard before the palette gets it back when the palette closes.
    KeyboardHold {
        active: overlay.isPresented
    }

    component SmallNewChatButton: Rectangle {
        id: smallButton
        signal clicked
        objectName: "emptySearchNewChatButton"
        width: smallRow.implicitWidth + 28
        height: smallRow.implicitHeight + 16
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: ColorResource.miscBorder
        Row {
            id: smallRow
            anchors.centerIn: parent
            spacing: 6
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                name: "Plus"
                color: ColorResource.slateLight
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("New Chat")
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 13)
                color: ColorResource.slateLight
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: smallButton.clicked()
        }
    }

    component SectionTitle: Text {
        x: 12
        height: 26
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        font: AppFonts.font("GoogleSansFlex120pt-Medium", 12)
        color: ColorResource.cloudMedium
    }

    Rectangle {
        objectName: "searchBackdrop"
        anchors.fill: parent
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.9)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: overlay.dismiss(true)
            onWheel: wheel => wheel.accepted = true
        }
    }

    Rectangle {
        id: panel
        objectName: "searchPanel"
        anchors.centerIn: parent
        width: 580
        height: panelColumn.implicitHeight
        radius: 14
        color: ColorResource.ivoryDark
        border.width: 1
        border.color: ColorResource.miscBorder

        // Clicks inside the panel that hit no control do nothing.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = false
        }

        Column {
            id: panelColumn
            width: parent.width

            Item {
                width: parent.width
                height: 52
                AppIcon {
                    id: searchIcon
                    x: 24
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    name: "search"
                    color: ColorResource.cloudLight
                }
                TextInput {
                    id: searchField
                    objectName: "searchField"
                    focus: true
                    anchors.left: searchIcon.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    clip: true
                    selectByMouse: true
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 16)
                    color: ColorResource.slateLight
                    onTextEdited: overlay.chats.searchText = searchField.text
                    Text {
                        visible: searchField.text.length === 0
                        text: qsTr("Search...")
                        font: searchField.font
                        color: ColorResource.cloudLight
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 0.5
                color: ColorResource.miscBorder
            }

            Item {
                width: parent.width
                height: results.implicitHeight + 24

                Column {
                    id: results
                    x: 12
                    y: 12
                    width: parent.width - 24

                    SectionTitle {
                        text: qsTr("Actions")
                    }

                    Rectangle {
                        objectName: "createNewChatRow"
                        width: parent.width
                        height: 48
                        radius: 8
                        color: ColorResource.ivoryMedium
                        Row {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            // A 16-point circle, inset by 1, its gradient running from the
                            // top-leading to the bottom-trailing corner.
                            Item {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18
                                height: 18
                                Shape {
                                    objectName: "createNewChatBadge"
                                    x: 1
                                    y: 1
                                    width: 16
                                    height: 16
                                    ShapePath {
                                        strokeColor: "transparent"
                                        fillGradient: LinearGradient {
                                            x1: 0
                                            y1: 0
                                            x2: 16
                                            y2: 16
                                            GradientStop { position: 0; color: ColorResource.brandBase }
                                            GradientStop { position: 1; color: ColorResource.brandSecondary }
                                        }
                                        startX: 16
                                        startY: 8
                                        PathArc { x: 0; y: 8; radiusX: 8; radiusY: 8 }
                                        PathArc { x: 16; y: 8; radiusX: 8; radiusY: 8 }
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
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("Create New Chat")
                                font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                                color: ColorResource.slateLight
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: overlay.controller.createNewChat()
                        }
                    }

                    Column {
                        objectName: "noChatsState"
                        visible: overlay.controller.content === "noChats"
                        width: parent.width
                        spacing: 12
                        Item { width: 1; height: 40 }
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
                            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 16)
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
                        Item { width: 1; height: 40 }
                    }

                    Column {
                        objectName: "emptySearchState"
                        visible: overlay.controller.content === "emptySearch"
                        width: parent.width
                        spacing: 12
                        Item { width: 1; height: 40 }
                        AppIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 48
                            height: 48
                            name: "chat"
                            color: ColorResource.withOpacity(ColorResource.cloudMedium, 0.4)
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: qsTr("No Chat Found!")
                            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 16)
                            color: ColorResource.slateLight
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: qsTr("Start a new one to begin a conversation.")
                            font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
                            color: ColorResource.cloudMedium
                        }
                        SmallNewChatButton {
                            anchors.horizontalCenter: parent.horizontalCenter
                            onClicked: overlay.controller.createNewChat()
                        }
                        Item { width: 1; height: 40 }
                    }

                    ListView {
                        id: resultList
                        objectName: "searchResults"
                        visible: overlay.controller.content === "results"
                        width: parent.width
                        height: visible ? Math.min(resultList.contentHeight + 12,
                                                   overlay.controller.maxResultsHeight) : 0
                        // The inset below the last row scrolls with the rows and stays at the end.
                        bottomMargin: 12
                        clip: true
                        model: overlay.chats
                        // Filtered on every keystroke: no rows built ahead, which a keystroke
                        // would cut off half built.
                        cacheBuffer: 0
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {
                            policy: ScrollBar.AsNeeded
                        }

                        delegate: Item {
                            id: entry
                            required property bool isHeading
                            required property string title
                            required property string chatId
                            required property string dateText

                            width: resultList.width
                            height: entry.isHeading ? 12 + 26 : 48

                            SectionTitle {
                                objectName: "resultSectionTitle"
                                visible: entry.isHeading
                                y: 12
                                width: parent.width - 24
                                text: entry.title
                            }

                            Rectangle {
                                objectName: "searchResultRow"
                                visible: !entry.isHeading
                                anchors.fill: parent
                                radius: 8
                                // White at 6 % vanishes on the light panel: there the
                                // hover takes the menu rows' fill.
                                color: !rowPointer.containsMouse ? "transparent"
                                       : ColorResource.dark ? ColorResource.withOpacity(ColorResource.miscWhite, 0.06)
                                       : ColorResource.withOpacity(ColorResource.slateLight, 0.1)
                                Behavior on color {
                                    ColorAnimation { duration: 100; easing.type: Easing.InOutQuad }
                                }
                                Text {
                                    objectName: "resultTitle"
                                    x: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 24 - dateLabel.implicitWidth - 8
                                    text: entry.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                                    color: ColorResource.slateLight
                                }
                                Text {
                                    id: dateLabel
                                    anchors.right: parent.right
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: entry.dateText
                                    textFormat: Text.PlainText
                                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 12)
                                    color: ColorResource.cloudMedium
                                }
                                MouseArea {
                                    id: rowPointer
                                    anchors.fill: parent
                                    enabled: !entry.isHeading
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: overlay.controller.openChat(entry.chatId)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
