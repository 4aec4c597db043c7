import QtQuick
import QtQuick.Controls
import Lanternfox

// Stand-in for the pasted-text preview sheet until the real view is merged: the title, a
// close button and the whole text.
Popup {
    id: sheet

    property var attachment

    signal dismiss()

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.NoAutoClose
    visible: sheet.attachment !== null && sheet.attachment !== undefined
    anchors.centerIn: parent
    width: parent ? Math.min(650, parent.width - 40) : 650
    height: parent ? Math.min(500, parent.height - 40) : 500
    padding: 0
    background: Rectangle {
        radius: 12
        color: ColorResource.ivoryMedium
    }

    contentItem: Item {
        Text {
            x: 16
            y: 12
            width: parent.width - 76
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: sheet.attachment ? sheet.attachment.title : ""
            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 15)
            color: ColorResource.slateLight
        }
        Rectangle {
            objectName: "pastedTextSheetClose"
            x: parent.width - 44
            y: 10
            width: 28
            height: 28
            radius: 14
            color: ColorResource.ivoryDark
            AppIcon {
                anchors.centerIn: parent
                width: 12
                height: 12
                name: "xmark"
                color: ColorResource.cloudMedium
            }
            MouseArea {
                anchors.fill: parent
                onClicked: sheet.dismiss()
            }
        }
        PastedTextContentView {
            y: 52
            width: parent.width
            height: parent.height - 52
            text: sheet.attachment ? sheet.attachment.content : ""
        }
    }
}
