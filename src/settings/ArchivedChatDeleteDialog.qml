pragma ComponentBehavior: Bound

import QtQuick
import Lanternfox

// The confirmation of an archived chat's deletion, made the first time one is asked for: most
// openings of the page show none. It shows while the page names a chat, and starts unticked
// on every showing, as a new dialog would.
DataControlConfirmationDialog {
    id: dialog

    required property ArchivedChatsView page

    visible: dialog.page.chatForDeleteId.length > 0
    title: qsTr("Delete Chat")
    subtitle: qsTr("This will permanently delete") + " \"" + dialog.page.chatForDeleteTitle + "\"."
    icon: "trash-can"
    confirmTitle: qsTr("Delete")
    destructive: true
    onCancel: dialog.page.chatForDeleteId = ""
    onConfirm: dialog.page.deleteChosenChat()
}
