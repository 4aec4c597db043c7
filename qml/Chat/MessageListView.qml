pragma ComponentBehavior: Bound
import QtQuick
import Lanternfox

// The conversation: one entry per turn of the session. A plain list of the turns' texts for
// now; the message bubbles take this file's place.
Item {
    id: list
    objectName: "messageListView"

    property ChatViewModel viewModel
    property ChatScreenController screen

    ListView {
        id: turns
        objectName: "messageList"
        anchors.fill: parent
        clip: true
        spacing: 28
        topMargin: 24
        bottomMargin: 28
        model: list.viewModel ? list.viewModel.messages : null
        onCountChanged: turns.positionViewAtEnd()
        onAtYEndChanged: {
            if (list.screen)
                list.screen.isAtBottom = turns.atYEnd;
        }

        delegate: Item {
            id: entry
            required property string role
            required property string content
            required property bool isStreaming
            width: turns.width
            height: bubble.height

            Rectangle {
                id: bubble
                objectName: "turn_" + entry.role
                anchors.right: entry.role === "user" ? entry.right : undefined
                width: entry.role === "user" ? Math.min(turns.width * 0.7, text.implicitWidth + 32)
                                             : turns.width
                height: text.height + 24
                radius: 12
                color: entry.role === "user" ? ColorResource.ivoryMedium : "transparent"

                Text {
                    id: text
                    x: 16
                    y: 12
                    width: bubble.width - 32
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: entry.isStreaming && entry.content.length === 0
                          ? qsTr("Thinking…") : qsTr(entry.content)
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                    color: ColorResource.slateLight
                }
            }
        }
    }
}
