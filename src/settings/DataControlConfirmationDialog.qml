import QtQuick
import Lanternfox

// The confirmation of a settings action: its texts as given (already looked up), and a
// confirm button that stays disabled until "I understand this action cannot be undone." is
// ticked, whatever the action. The accent is the error colour for destructive actions. The
// close button and the backdrop emit cancel(); every showing starts unticked.
ProjectDialogFrame {
    id: dialog
    objectName: "dataControlConfirmationDialog"

    property string confirmTitle
    property bool destructive: false
    readonly property bool confirmed: tick.checked
    readonly property color accent: dialog.destructive ? ColorResource.miscError
                                                       : ColorResource.brandBase

    signal confirm

    onVisibleChanged: tick.checked = false

    DialogAcknowledgementToggle {
        id: acknowledgement
        objectName: "acknowledgementToggle"
        text: qsTr("I understand this action cannot be undone.")
        boxSize: 20
        boxRadius: 5
        tickIcon: ImageResource.tick
        tickSize: 10
        spacing: 10
        accentColor: dialog.accent
        checked: dialog.confirmed
        onToggled: checked => tick.checked = checked
    }

    QtObject {
        id: tick
        property bool checked: false
    }

    Item {
        width: 1
        height: 16
    }

    DialogMainButton {
        objectName: "confirmButton"
        text: dialog.confirmTitle
        textColor: ColorResource.miscWhite
        fillColor: dialog.accent
        enabled: dialog.confirmed
        opacity: dialog.confirmed ? 1 : 0.5
        onClicked: dialog.confirm()
    }
}
