import QtQuick
import Lanternfox

// The message composer: a text field bound to the session's inputText (reloaded whenever the
// session raises inputTextVersion), Return sends, Shift+Return breaks the line, and the send
// button turns into the stop button while a reply streams.
Item {
    id: input
    objectName: "chatInputView"

    property ChatViewModel viewModel
    // English; looked up when shown.
    property string placeholder
    property int maxAttachmentCount: 3
    property int maxInputCharacters: 5000

    readonly property bool isBusy: input.viewModel
                                   && (input.viewModel.isStreaming || input.viewModel.isEnhancingPrompt)
    readonly property bool hasText: field.text.trim().length > 0

    function send() {
        if (!input.viewModel || input.isBusy)
            return;
        // Nothing leaves the app before the data-processing notice was accepted; the shell
        // sends the held message once it is.
        if (!MainViewModel.hasAcknowledgedDataRetention) {
            MainViewModel.shouldSendPendingMessageAfterDataRetention = true;
            MainViewModel.showDataRetentionAlert = true;
            return;
        }
        input.viewModel.sendMessage();
    }

    implicitHeight: Math.max(56, field.contentHeight + 32)
    height: implicitHeight

    Connections {
        target: input.viewModel
        function onInputTextVersionChanged() {
            if (field.text !== input.viewModel.inputText)
                field.text = input.viewModel.inputText;
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: ColorResource.ivoryMedium
        border.width: 1
        border.color: ColorResource.miscBorder
    }

    Flickable {
        id: scroller
        x: 16
        y: 16
        width: parent.width - 16 - 8 - sendButton.width - 8
        height: parent.height - 32
        contentHeight: field.contentHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        TextEdit {
            id: field
            objectName: "chatInputField"
            width: scroller.width
            wrapMode: TextEdit.Wrap
            font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
            color: ColorResource.slateLight
            selectByMouse: true
            text: input.viewModel ? input.viewModel.inputText : ""
            // The composer's own edits reach the session without a version change.
            onTextChanged: {
                if (input.viewModel && input.viewModel.inputText !== field.text)
                    input.viewModel.inputText = field.text;
            }
            Keys.onPressed: event => {
                if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                    return;
                if (event.modifiers & Qt.ShiftModifier)
                    return;
                event.accepted = true;
                input.send();
            }

            Text {
                objectName: "chatInputPlaceholder"
                visible: field.text.length === 0
                text: qsTr(input.placeholder)
                font: field.font
                color: ColorResource.cloudLight
            }
        }
    }

    Rectangle {
        id: sendButton
        objectName: input.viewModel && input.viewModel.isStreaming ? "stopButton" : "sendButton"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: 32
        height: 32
        radius: 16
        color: ColorResource.slateLight
        opacity: (input.viewModel && input.viewModel.isStreaming) || input.hasText ? 1 : 0.4

        AppIcon {
            anchors.centerIn: parent
            width: 16
            height: 16
            name: input.viewModel && input.viewModel.isStreaming ? "xmark" : "arrow"
            color: ColorResource.ivoryDark
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (input.viewModel && input.viewModel.isStreaming)
                    input.viewModel.stopStreaming();
                else
                    input.send();
            }
        }
    }
}
