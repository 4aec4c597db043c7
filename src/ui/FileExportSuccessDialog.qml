import QtQuick
import Lanternfox

// "Export Complete": shown by its owner while the owner's file URL is set. "Show in Folder"
// reveals the file and keeps the dialog open; "Done", the close button and the backdrop emit
// dismissed(), on which the owner clears its URL. The dialog never closes itself.
//     FileExportSuccessDialog { fileURL: owner.exportedFile; onDismissed: owner.clearExport() }
ProjectDialogFrame {
    id: dialog
    objectName: "fileExportSuccessDialog"

    property url fileURL

    signal dismissed

    icon: "upload"
    title: "Export Complete"
    subtitle: "Your file has been saved successfully."
    onCancel: dialog.dismissed()

    Column {
        width: dialog.innerWidth
        spacing: 8

        DialogMainButton {
            objectName: "showInFolderButton"
            text: qsTr("Show in Folder")
            textColor: ColorResource.ivoryDark
            fillColor: ColorResource.slateLight
            onClicked: FileRevealer.reveal(dialog.fileURL)
        }

        DialogMainButton {
            objectName: "doneButton"
            text: qsTr("Done")
            textColor: ColorResource.slateLight
            fillColor: ColorResource.ivoryDark

            Rectangle {
                anchors.fill: parent
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: ColorResource.miscBorder
            }

            onClicked: dialog.dismissed()
        }
    }
}
