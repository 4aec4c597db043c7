import QtQuick
import Lanternfox

// The on/off switch of the settings rows and the launch-at-login notice. It never assigns
// `checked`: a click asks through `toggled`, and the user's binding shows what was stored.
// Track and knob read at 3:1 or more on the rows' `ivoryDark` and on each other, on and off,
// light and dark: an off track in the page's own colour with a hairline and a white knob all
// but vanished on the light page, and a white knob on the dark accent fell short too.
Rectangle {
    id: toggle

    property bool checked

    signal toggled(bool wanted)

    objectName: "appSwitch"
    width: 36
    height: 20
    radius: 10
    color: toggle.checked ? ColorResource.brandBase : ColorResource.cloudMedium

    Rectangle {
        objectName: "switchKnob"
        x: toggle.checked ? toggle.width - width - 2 : 2
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        radius: 8
        color: ColorResource.ivoryMedium
    }

    MouseArea {
        anchors.fill: parent
        onClicked: toggle.toggled(!toggle.checked)
    }
}
