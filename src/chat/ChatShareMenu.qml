import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// Our stand-in for a system share picker: copy a text, or open a mail message with it (a
// text too long for a mail link is copied instead). The title bar shares the whole chat with
// it, the message list one reply.
Popup {
    id: menu

    property ChatScreenController screen
    // What is shared, set before the menu opens.
    property string text
    // The text is the whole chat (else one reply); it names what was too long for a mail.
    property bool wholeChat: true
    // Names of the menu's parts, so that two menus on one screen can be told apart.
    property string menuName: "chatShareMenu"
    property string actionNamePrefix: "share"

    padding: 8
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    background: Rectangle {
        radius: 10
        color: ColorResource.ivoryMedium
        border.width: 1
        border.color: ColorResource.miscBorder
    }

    // Its rows are made while it is open. Qt 6.4's qmllint does not let components use the
    // ids around them; this one is only made here, in this file's context.
    // qmllint disable unqualified
    contentItem: Loader {
        active: menu.visible
        sourceComponent: Column {
            objectName: menu.menuName
            width: 180
            ProjectPopoverActionRow {
                objectName: menu.actionNamePrefix + "CopyAction"
                width: 180
                title: "Copy"
                icon: "copy"
                onAction: {
                    menu.screen.copyText(menu.text);
                    menu.close();
                }
            }
            ProjectPopoverActionRow {
                objectName: menu.actionNamePrefix + "MailAction"
                width: 180
                title: "Email…"
                icon: "upload"
                onAction: {
                    menu.screen.mailText(menu.text, menu.wholeChat);
                    menu.close();
                }
            }
        }
    }
}
