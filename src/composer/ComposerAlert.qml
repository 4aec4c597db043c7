import QtQuick
import QtQuick.Controls
import Lanternfox

// An in-window alert of the composer: shown while `shown` is true; any way of closing it
// emits dismissed(), the first button also accepted().
Dialog {
    id: alert

    property bool shown: false
    property string message
    property string acceptText: qsTr("OK")
    // Empty: one button only.
    property string rejectText: ""

    signal dismissed

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 320
    modal: true
    visible: alert.shown
    onClosed: alert.dismissed()

    background: Rectangle { radius: 14; color: ColorResource.ivoryMedium; border.color: ColorResource.miscBorder }
    header: Text {
        textFormat: Text.PlainText
        objectName: "alertTitle"
        topPadding: 16
        leftPadding: 16
        rightPadding: 16
        text: alert.title
        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 15)
        color: ColorResource.slateLight
    }
    contentItem: Text {
        textFormat: Text.PlainText
        objectName: "alertMessage"
        text: alert.message
        wrapMode: Text.Wrap
        font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
        color: ColorResource.slateLight
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 12
        spacing: 8
        Button {
            objectName: "alertAccept"
            text: alert.acceptText
            onClicked: { alert.accepted(); alert.close() }
        }
        Button {
            objectName: "alertReject"
            visible: alert.rejectText !== ""
            text: alert.rejectText
            onClicked: alert.close()
        }
    }
}
