pragma ComponentBehavior: Bound

import QtQuick
import Lanternfox

// The listening row's waveform: bars that roll along while it is shown, and exist only then.
Item {
    id: view

    property int barCount: 56

    AudioWaveformModel {
        id: wave
        barCount: view.barCount
        running: view.visible
    }

    Row {
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: view.visible ? wave.barCount : 0
            Rectangle {
                required property int index
                objectName: "waveformBar"
                width: 2
                height: wave.barHeights[index] ?? 6
                radius: 1
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                color: ColorResource.withOpacity(ColorResource.miscWhite, wave.barOpacities[index] ?? 0.3)
            }
        }
    }
}
