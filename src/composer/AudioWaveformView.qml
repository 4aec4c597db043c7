pragma ComponentBehavior: Bound

import QtQuick
import Lanternfox

// The listening row's waveform: bars that roll along while it is shown.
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
            model: wave.barCount
            Rectangle {
                required property int index
                width: Math.max(1, (view.width - 16 - (wave.barCount - 1) * 2) / wave.barCount)
                height: wave.barHeights[index] ?? 6
                radius: width / 2
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                color: ColorResource.withOpacity(ColorResource.miscWhite, wave.barOpacities[index] ?? 0.3)
            }
        }
    }
}
