import QtQuick
import Lanternfox

// The copy button of an artifact code block: puts the block's whole code on the clipboard and
// shows "Copied!" with a check for 1.5 s after each click that did. An earlier click's reset is
// not put off by a later click.
Item {
    id: button

    // The block's code, read only when clicked: a copy of it here would be made again each
    // time a streaming block grows.
    property MarkdownCodePieces content
    property string monospaceFamily: MarkdownThemes.defaultTheme.monospaceFamily
    readonly property bool copied: confirmation.active

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8

    readonly property color tint: button.copied ? Qt.rgba(0.4, 0.84, 0.54, 1) : Qt.rgba(1, 1, 1, 0.5)

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: Qt.rgba(1, 1, 1, 0.07)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            name: button.copied ? "checkmark" : "doc.on.doc"
            color: button.tint
        }
        Text {
            objectName: "copyButtonLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.copied ? qsTr("Copied!") : qsTr("Copy")
            font.family: button.monospaceFamily
            font.pixelSize: 11
            font.weight: Font.Medium
            color: button.tint
        }
    }

    // One wait per click, each 1.5 s from its own click.
    ConfirmationFlag {
        id: confirmation
        objectName: "copyConfirmation"
    }

    TapHandler {
        // Taken alone: a press on it reaches nothing under it.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: {
            if (button.content && ArtifactsViewModel.copyText(button.content.code))
                confirmation.trigger()
        }
    }
}
