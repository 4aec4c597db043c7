import QtQuick
import Lanternfox

// The tick box of a destructive dialog: a box and a text, the whole row clickable. A click
// asks for the other state through toggled(); `checked` is its user's to bind, so the toggle
// never sets it (a set would cut the binding and the next showing would keep the old tick).
// The text is shown as given.
Item {
    id: toggle

    property string text
    property bool checked: false
    property real boxSize: 24
    property real boxRadius: 4
    property string tickIcon: "checkmark"
    property real tickSize: 11
    property real spacing: 8
    property int textSize: 13
    // The colour of the ticked box.
    property color accentColor: ColorResource.miscError
    // Fade the box's fill, outline and tick between its states (0.15 s) instead of switching.
    property bool animated: false

    signal toggled(bool checked)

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
        Behavior on border.color {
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
        textFormat: Text.PlainText
        id: label
        x: toggle.boxSize + toggle.spacing
        anchors.verticalCenter: parent.verticalCenter
        width: toggle.width - label.x
        text: toggle.text
        wrapMode: Text.Wrap
        font: AppFonts.font("GoogleSansFlex120pt-Regular", toggle.textSize)
        color: ColorResource.slateLight
    }

    MouseArea {
        anchors.fill: parent
        onClicked: toggle.toggled(!toggle.checked)
    }
}
