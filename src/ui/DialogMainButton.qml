import QtQuick
import Lanternfox

// The full-width main button of a dialog's content: a 40-point rounded fill with its label
// in SemiBold (14 unless the dialog says otherwise). The label is shown as given. Disabled, it
// ignores clicks.
Item {
    id: button

    property string text
    property color textColor: ColorResource.ivoryDark
    property color fillColor: ColorResource.slateLight
    property int textSize: 14
    property real radius: 10

    signal clicked

    width: parent ? parent.width : implicitWidth
    implicitWidth: label.implicitWidth + 32
    implicitHeight: 40
    height: implicitHeight

    Rectangle {
        objectName: "buttonFill"
        anchors.fill: parent
        radius: button.radius
        color: button.fillColor
    }

    Text {
        textFormat: Text.PlainText
        id: label
        anchors.centerIn: parent
        text: button.text
        font: AppFonts.font("GoogleSansFlex120pt-SemiBold", button.textSize)
        color: button.textColor
    }

    MouseArea {
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
