import QtQuick
import Lanternfox

// Shown in place of the control row while dictation records.
Row {
    id: row

    signal stop

    spacing: 8

    Row {
        id: labelBlock
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 10
        rightPadding: 10
        spacing: 6
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: "audio-lines"
            color: ColorResource.slateLight
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Listening...")
            font: AppFonts.font("GoogleSansFlex120pt-Medium", 12)
            color: ColorResource.slateLight
        }
    }

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        // The free width between the label block and the stop button.
        width: Math.max(40, row.width - labelBlock.width - stopButton.width - 2 * row.spacing)
        height: 32
        radius: 8
        color: ColorResource.withOpacity(ColorResource.miscBlack, 0.35)
        AudioWaveformView {
            objectName: "waveform"
            anchors.fill: parent
            barCount: 56
        }
    }

    Rectangle {
        id: stopButton
        objectName: "stopListening"
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        radius: 8
        color: ColorResource.miscError
        // A filled white circle with the stop square cut out of it, 16 wide.
        Rectangle {
            objectName: "stopSymbol"
            anchors.centerIn: parent
            width: 16
            height: 16
            radius: 8
            color: ColorResource.miscWhite
            Rectangle {
                anchors.centerIn: parent
                width: 6
                height: 6
                radius: 1
                color: ColorResource.miscError
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: row.stop()
        }
        InstantTooltip { text: qsTr("Stop Voice Input"); delay: 0.1 }
    }
}
