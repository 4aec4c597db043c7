import QtQuick
import QtQuick.Controls
import Lanternfox

// The recorded runs, newest first, as cards; a click restores a run, the trash button asks
// before it deletes, "Clear All" asks before it clears. The panel changes nothing itself: it
// reports each decision and redraws from the model it is given.
Rectangle {
    id: panel

    property ArtifactHistoryListModel items
    property string pendingDeleteID
    property bool showingClearAllConfirm: false
    readonly property int itemCount: panel.items ? panel.items.count : 0

    signal restoreRequested(string itemId)
    signal deleteRequested(string itemId)
    signal clearAllRequested
    signal closeRequested

    implicitWidth: 560
    implicitHeight: 600
    width: 560
    height: 600
    color: ColorResource.ivoryDark

    // Under the content: its header, divider and empty space take their clicks too.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        id: header
        objectName: "historyHeader"
        width: panel.width
        height: 56

        Text {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("History")
            font: AppFonts.font("GoogleSansFlex120pt-Bold", 18)
            color: ColorResource.slateLight
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Rectangle {
                objectName: "historyClearAllButton"
                visible: panel.itemCount > 0
                width: clearAllLabel.implicitWidth + 20
                height: 28
                radius: 6
                color: ColorResource.ivoryMedium
                Text {
                    id: clearAllLabel
                    anchors.centerIn: parent
                    text: qsTr("Clear All")
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 13)
                    color: ColorResource.miscError
                }
                TapHandler {
                    // Taken alone: a press on it reaches nothing under it.
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: panel.showingClearAllConfirm = true
                }
            }
            Rectangle {
                objectName: "historyCloseButton"
                width: 28
                height: 28
                radius: 6
                color: ColorResource.ivoryMedium
                AppIcon {
                    anchors.centerIn: parent
                    width: 12
                    height: 12
                    name: "xmark"
                    color: ColorResource.cloudMedium
                }
                TapHandler {
                    // Taken alone: a press on it reaches nothing under it.
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: panel.closeRequested()
                }
            }
        }
    }

    Rectangle {
        y: header.height
        width: panel.width
        height: 1
        color: ColorResource.miscBorder
    }

    Column {
        objectName: "historyEmptyState"
        visible: panel.itemCount === 0
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 28
        spacing: 10
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 36
            name: "clock.arrow.circlepath"
            color: ColorResource.cloudMedium
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("No history yet")
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 15)
            color: ColorResource.slateLight
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Generated artifacts will appear here.")
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
            color: ColorResource.cloudMedium
        }
    }

    ListView {
        id: list
        objectName: "historyList"
        visible: panel.itemCount > 0
        y: header.height + 1
        width: panel.width
        height: panel.height - y
        clip: true
        topMargin: 16
        bottomMargin: 16
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        model: panel.items

        // Qt 6.4's qmllint does not let components use the ids around them.
        // qmllint disable unqualified
        delegate: Item {
            id: card
            objectName: "historyCard"
            required property string itemId
            required property string toolTitle
            required property string dateText
            required property string previewText
            property bool isHovered: false
            x: 16
            width: list.width - 32
            height: cardColumn.implicitHeight + 24

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: ColorResource.withOpacity(ColorResource.ivoryMedium, card.isHovered ? 1 : 0.6)
                border.width: 1
                border.color: ColorResource.miscBorder
                Behavior on color { ColorAnimation { duration: 100; easing.type: Easing.OutQuad } }
            }
            HoverHandler {
                id: cardHover
                onHoveredChanged: card.isHovered = cardHover.hovered
            }
            TapHandler {
                // Taken alone: a press on it reaches nothing under it.
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: panel.restoreRequested(card.itemId)
            }

            Column {
                id: cardColumn
                x: 12
                y: 12
                width: card.width - 24
                spacing: 6

                Item {
                    width: cardColumn.width
                    height: 22
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - dateLabel.implicitWidth - 22 - 16
                        text: qsTr(card.toolTitle)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 14)
                        color: ColorResource.slateLight
                    }
                    Text {
                        id: dateLabel
                        objectName: "historyCardDate"
                        anchors.right: deleteButton.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.dateText
                        font: AppFonts.font("GoogleSansFlex120pt-Regular", 11)
                        color: ColorResource.cloudMedium
                    }
                    Rectangle {
                        id: deleteButton
                        objectName: "historyCardDelete"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        radius: 5
                        color: ColorResource.withOpacity(ColorResource.miscError, 0.12)
                        AppIcon {
                            anchors.centerIn: parent
                            width: 11
                            height: 11
                            name: "trash"
                            color: ColorResource.miscError
                        }
                        TapHandler {
                            gesturePolicy: TapHandler.ReleaseWithinBounds
                            grabPermissions: PointerHandler.TakeOverForbidden
                            onTapped: panel.pendingDeleteID = card.itemId
                        }
                    }
                }
                Text {
                    objectName: "historyCardPreview"
                    width: cardColumn.width
                    text: card.previewText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 12)
                    color: ColorResource.cloudMedium
                }
            }
        }
    }

    ArtifactConfirmDialog {
        objectName: "deleteEntryDialog"
        visible: panel.pendingDeleteID !== ""
        title: qsTr("Delete Entry")
        message: qsTr("This will permanently remove this history entry.")
        confirmTitle: qsTr("Delete")
        onCancelled: panel.pendingDeleteID = ""
        onConfirmed: {
            const id = panel.pendingDeleteID
            panel.pendingDeleteID = ""
            if (id !== "")
                panel.deleteRequested(id)
        }
    }

    ArtifactConfirmDialog {
        objectName: "clearAllDialog"
        visible: panel.showingClearAllConfirm
        title: qsTr("Clear All History")
        message: qsTr("This will permanently delete all artifact history entries.")
        confirmTitle: qsTr("Clear All")
        onCancelled: panel.showingClearAllConfirm = false
        onConfirmed: {
            panel.showingClearAllConfirm = false
            panel.clearAllRequested()
        }
    }
}
