import QtQuick
import Lanternfox

// Placeholder until the FileExportSuccessDialog is built: the dialog shown after an export.
Item {
    objectName: "fileExportSuccessDialog"
    property url fileURL
    signal dismissed
}
