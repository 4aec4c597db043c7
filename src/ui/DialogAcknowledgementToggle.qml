import QtQuick
import Lanternfox

// The tick box of a destructive dialog: a box and a text, the whole row clickable. A click
// flips `checked`; the dialog enables its confirm button from it. The text is shown as given.
Item {
    id: toggle

    property string text
    property bool checked: false
    property real boxSize: 24
    property real boxRadius: 4
    property string tickIcon: "checkmark"
    property real tickSize: 11
    property real spacing: 8
    // The colour of the ticked box.
    property color accentColor: ColorResource.miscError
    // Fade the box between its states (0.15 s) instead of switching at once.
    property bool animated: false

    signal toggled

    width: parent ? parent.width : implicitWidth
    implicitWidth: toggle.boxSize + toggle.spacing + label.implicitWidth
    implicitHeight: Math.max(toggle.boxSize, label.implicitHeight)

    Rectangle {
        objectName: "acknowledgementBox"
        anchors.verticalCenter: parent.verticalCenter
        width: toggle.boxSize
        height: toggle.boxSize
        radius: toggle.boxRadius
        color: toggle.checked ? toggle.accentColor : ColorResource.ivoryDark
        border.width: 1.5
        border.color: toggle.checked ? toggle.accentColor : ColorResource.miscBorder

        Behavior on color {
            enabled: toggle.animated
            ColorAnimation { duration: 150; easing.type: Easing.InOutQuad }
        }

        AppIcon {
            objectName: "acknowledgementTick"
            anchors.centerIn: parent
            width: toggle.tickSize
            height: toggle.tickSize
            name: toggle.tickIcon
            color: ColorResource.miscWhite
            opacity: toggle.checked ? 1 : 0

            Behavior on opacity {
                enabled: toggle.animated
                NumberAnimation { duration: 150; easing.type: Easing.InOutQuad }
            }
        }
    }

    Text {
        id: label
        x: toggle.boxSize + toggle.spacing
        anchors.verticalCenter: parent.verticalCenter
        width: toggle.width - label.x
        text: toggle.text
        wrapMode: Text.Wrap
        font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
        color: ColorResource.slateLight
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            toggle.checked = !toggle.checked;
            toggle.toggled();
        }
    }
}
