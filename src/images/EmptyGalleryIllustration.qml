import QtQuick
import Lanternfox

// The drawing of an empty gallery or library: a card with text lines on a ground, in the
// given colour. Drawn at 176 by 116 and scaled to the size it is given.
Item {
    id: art
    property color tint: ColorResource.cloudMedium

    implicitWidth: 176
    implicitHeight: 116

    Item {
        width: 176
        height: 116
        anchors.centerIn: parent
        scale: Math.min(art.width / 176, art.height / 116)

        Rectangle {
            x: 88 - 84
            y: 58 + 34 - 22
            width: 168
            height: 44
            radius: 22
            color: ColorResource.ivoryMedium
            opacity: 0.75
        }
        Rectangle {
            x: 88 - 32
            y: 58 + 4 - 29
            width: 64
            height: 58
            radius: 5
            color: ColorResource.ivoryMedium
            Column {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Repeater {
                    model: [34, 28, 38]
                    // Qt 6.4's qmllint does not let components use the ids around them.
                    // qmllint disable unqualified
                    delegate: Rectangle {
                        id: line
                        required property int modelData
                        width: line.modelData
                        height: 4
                        radius: 2
                        color: art.tint
                    }
                }
            }
        }
        Rectangle {
            x: 88 - 10 - 36
            y: 58 + 34 - 9
            width: 72
            height: 18
            color: ColorResource.ivoryMedium
        }
        Rectangle {
            x: 88 + 28 - 11
            y: 58 + 30 - 11
            width: 22
            height: 22
            radius: 11
            color: ColorResource.ivoryMedium
            border.width: 3
            border.color: Qt.rgba(art.tint.r, art.tint.g, art.tint.b, 0.35)
        }
    }
}
