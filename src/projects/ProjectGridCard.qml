pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Lanternfox

// One project of the grid: its picture with the chat count, its name (shrinking to 65 %
// before it is cut) and an actions button shown on hover whose popover offers Rename and
// Delete. A click anywhere else opens the project.
Item {
    id: card

    property string projectID
    property string name
    property int chatCount
    // The actions button's own area takes the pointer from the card's: either keeps it hovered.
    readonly property bool isHovered: area.containsMouse || buttonArea.containsMouse
    property bool showActionsPopover: false

    signal tap
    signal deleteRequest
    signal renameRequest

    implicitHeight: column.implicitHeight

    Rectangle {
        objectName: "projectCardBackground"
        anchors.fill: parent
        radius: 24
        color: ColorResource.withOpacity(ColorResource.ivoryMedium, card.isHovered ? 0.65 : 0.38)
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.InOutQuad }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: card.tap()
    }

    Column {
        id: column
        width: parent.width
        spacing: 12
        bottomPadding: 10

        Item {
            width: parent.width
            height: picture.height

            Image {
                id: picture
                objectName: "projectCardImage"
                width: parent.width
                height: width * 150 / 240
                fillMode: Image.PreserveAspectFit
                sourceSize.width: 480
                sourceSize.height: 300
                source: card.chatCount > 0 ? "assets/filledProject.svg" : "assets/emptyProject.svg"
                // The light folder art sinks into the dark card, so that the count's light text
                // on it reads (it read at under 1.5:1 on the art at full strength).
                opacity: ColorResource.dark ? 0.4 : 1
            }

            Text {
                objectName: "projectCardCount"
                x: 14
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 14
                text: qsTr("%d Chats").replace("%d", card.chatCount)
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
                color: ColorResource.slateLight
            }

            Rectangle {
                id: actionsButton
                objectName: "projectCardActionsButton"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 8
                width: 32
                height: 32
                radius: 8
                color: ColorResource.ivoryMedium
                // Only while the card is hovered, its popover open or not. Near zero rather than
                // zero, so it still takes clicks.
                opacity: card.isHovered ? 1 : 0.000000001
                // Fades with the card's own fill.
                Behavior on opacity {
                    NumberAnimation { duration: 120; easing.type: Easing.InOutQuad }
                }

                AppIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "menu"
                    color: ColorResource.slateLight
                }
                MouseArea {
                    id: buttonArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: card.showActionsPopover = true
                }

                AppPopover {
                    arrowEdge: PopoverPlacement.Top
                    width: 180
                    visible: card.showActionsPopover
                    holdsKeyboard: true
                    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                    onClosed: card.showActionsPopover = false
                    contentItem: Column {
                        objectName: "projectCardPopover"
                        ProjectCardPopoverActionRow {
                            objectName: "cardRenameAction"
                            width: parent.width
                            title: "Rename"
                            icon: "pen"
                            onAction: { card.renameRequest(); card.showActionsPopover = false; }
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
                            objectName: "cardDeleteAction"
                            width: parent.width
                            title: "Delete"
                            icon: "trash-can"
                            destructive: true
                            onAction: { card.deleteRequest(); card.showActionsPopover = false; }
                        }
                    }
                }
            }
        }

        Text {
            objectName: "projectCardName"
            x: 12
            width: parent.width - 24
            height: 24
            text: card.name
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: 17 * 0.65
            minimumPixelSize: Math.round(17 * 0.65)
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 17)
            color: ColorResource.slateLight
        }
    }
}
