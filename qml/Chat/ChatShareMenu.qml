import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// Our stand-in for a system share picker: copy the chat's text, or open a mail message with
// it (a chat too long for a mail link is copied instead).
Popup {
    id: menu

    property ChatScreenController screen

    padding: 8
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    background: Rectangle {
        radius: 10
        color: ColorResource.ivoryMedium
        border.width: 1
        border.color: ColorResource.miscBorder
    }

    contentItem: Column {
        objectName: "chatShareMenu"
        width: 180
        ProjectPopoverActionRow {
            objectName: "shareCopyAction"
            width: 180
            title: "Copy"
            icon: "checkmark"
            onAction: {
                menu.screen.copySharedText();
                menu.close();
            }
        }
        ProjectPopoverActionRow {
            objectName: "shareMailAction"
            width: 180
            title: "Email…"
            icon: "upload"
            onAction: {
                menu.screen.mailSharedText();
                menu.close();
            }
        }
    }
}
