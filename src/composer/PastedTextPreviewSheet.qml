import QtQuick
import QtQuick.Controls
import Lanternfox

// The full text of one pasted text over the window: a header with the title and counts line,
// then the text. Shown while attachment is set; the close button emits dismiss() and the owner
// clears its selection. Nothing else closes it. It holds the keyboard while shown and gives it
// back to the item that had it when it goes (KeyboardHold).
Popup {
    id: sheet

    // {id, title, content, characterCount, wordCount, lineCount}, or null.
    property var attachment: null
    readonly property bool hasAttachment: sheet.attachment !== null && sheet.attachment !== undefined
    readonly property string metadataLabel: sheet.hasAttachment
                                            ? PastedTextFormat.metadataLabelFor(sheet.attachment) : ""

    signal dismiss

    parent: Overlay.overlay
    anchors.centerIn: parent
    // At least 500 by 350, ideally 650 by 500, within the window.
    width: Math.max(500, Math.min(650, parent ? parent.width : 650))
    height: Math.max(350, Math.min(500, parent ? parent.height : 500))
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    visible: sheet.hasAttachment

    background: Rectangle {
        objectName: "sheetBackground"
        radius: 10
        color: ColorResource.ivoryMedium
        // Sets the sheet off the dimmed window, which is close to its colour in dark mode.
        border.width: 1
        border.color: ColorResource.miscBorder
    }

    Item {
        anchors.fill: parent
        clip: true

        KeyboardHold {
            active: true
        }

        OverlayPresence {}

        Item {
            id: header
            width: parent.width
            height: Math.max(closeButton.height, titles.implicitHeight) + 24

            AppIcon {
                id: headerIcon
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                name: "doc.text.fill"
                color: ColorResource.brandBase
            }

            Column {
                id: titles
                anchors.left: headerIcon.right
                anchors.leftMargin: 8
                anchors.right: closeButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Text {
                    objectName: "sheetTitle"
                    width: parent.width
                    text: sheet.hasAttachment ? (sheet.attachment.title || "") : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 15)
                    color: ColorResource.slateLight
                }
                Text {
                    objectName: "sheetCounts"
                    width: parent.width
                    text: sheet.metadataLabel
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 12)
                    color: ColorResource.cloudMedium
                }
            }

            Item {
                id: closeButton
                objectName: "closeButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: ColorResource.ivoryDark
                }
                AppIcon {
                    anchors.centerIn: parent
                    width: 17
                    height: 17
                    name: "xmark.bold"
                    color: ColorResource.cloudMedium
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: sheet.dismiss()
                }
            }
        }

        // The divider: the separator line with the border colour over it.
        Rectangle {
            id: divider
            anchors.top: header.bottom
            width: parent.width
            height: 1
            color: ColorResource.withOpacity(ColorResource.slateLight, 0.1)
            Rectangle {
                anchors.fill: parent
                color: ColorResource.withOpacity(ColorResource.miscBorder, 0.5)
            }
        }

        // Built anew for each showing, so a reopened text starts unselected at the top.
        Loader {
            id: contentLoader
            objectName: "contentLoader"
            anchors.top: divider.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            active: sheet.hasAttachment
            sourceComponent: PastedTextContentView {
                objectName: "pastedTextContent"
            }
        }
        Binding {
            target: contentLoader.item
            property: "text"
            value: sheet.hasAttachment ? (sheet.attachment.content || "") : ""
            when: contentLoader.item !== null
        }
    }
}
