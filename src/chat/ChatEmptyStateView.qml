pragma ComponentBehavior: Bound
import QtQuick
import Lanternfox

// The chat screen while its chat has no turns: the new-chat or incognito top bar, the
// greeting, the composer and the suggested prompts.
Item {
    id: empty
    objectName: "emptyStateView"

    property ChatViewModel viewModel
    property ChatScreenController screen
    // English prompts.
    property var suggestions: []
    property bool incognitoHovered: false

    readonly property bool incognito: empty.viewModel ? empty.viewModel.isIncognito : false

    // Top bar, 44 high.
    Item {
        id: topBar
        objectName: empty.incognito ? "incognitoTopBar" : "newChatTopBar"
        width: parent.width
        height: 44

        // New-chat bar: the incognito switch at the trailing end. Switching either way fades
        // one bar out and the other in.
        Item {
            objectName: "incognitoSwitch"
            opacity: empty.incognito ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32

            // The filled glyph fades in over the outline while hovered.
            AppIcon {
                anchors.centerIn: parent
                width: 24
                height: 24
                opacity: 1 - filledSwitch.opacity
                name: "Incognito Outline"
                color: ColorResource.cloudMedium
            }
            AppIcon {
                id: filledSwitch
                objectName: "incognitoSwitchFilled"
                anchors.centerIn: parent
                width: 24
                height: 24
                opacity: empty.incognitoHovered ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.InOutQuad } }
                name: "Incognito Fill"
                color: ColorResource.cloudMedium
            }
            InstantTooltip {
                text: qsTr("Private")
                delay: 0.1
                placement: InstantTooltipPlacement.Bottom
                onHoveredChanged: empty.incognitoHovered = hovered
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: empty.viewModel.isIncognito = true
            }
        }

        // Incognito bar: icon and label centred, the exit button at the trailing end.
        Row {
            objectName: "incognitoBarTitle"
            opacity: empty.incognito ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            anchors.centerIn: parent
            spacing: 8
            // White vanished on the light surface; the text's colour is white in the dark.
            AppIcon {
                objectName: "incognitoBarIcon"
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "Incognito Fill"
                color: ColorResource.slateLight
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Incognito Mode")
                font: AppFonts.font("GoogleSansFlex120pt-Medium", 14)
                color: ColorResource.slateLight
            }
        }
        Item {
            objectName: "exitIncognitoTopBarButton"
            opacity: empty.incognito ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36

            AppIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                rotation: 45
                name: "Plus"
                color: ColorResource.cloudMedium
            }
            InstantTooltip {
                text: qsTr("New Chat")
                delay: 0.1
                placement: InstantTooltipPlacement.Bottom
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: empty.screen.startNewChatInSelectedProject()
            }
        }
    }

    // The content column, in the vertical middle of the space under the bar.
    Item {
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Column {
            id: content
            anchors.centerIn: parent
            width: Math.min(680, parent.width - 48)
            spacing: 20

            Column {
                spacing: 4
                width: parent.width

                Text {
                    textFormat: Text.PlainText
                    objectName: "greetingTitle"
                    text: qsTr("Welcome back!") + " V1"
                    font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 22)
                    color: ColorResource.brandBase
                }

                // The incognito line and the usual one fade into each other with the bars;
                // dictation only changes the words of the usual one.
                Item {
                    width: parent.width
                    height: Math.max(greetingRow.height, incognitoGreetingRow.height)

                    Row {
                        id: greetingRow
                        objectName: "greetingRow"
                        spacing: 8
                        opacity: empty.incognito ? 0 : 1
                        visible: opacity > 0
                        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "greetingLine"
                            anchors.verticalCenter: parent.verticalCenter
                            text: empty.screen && empty.screen.isDictating
                                  ? qsTr("We are listening...") : qsTr("What's on your mind?")
                            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 28)
                            color: ColorResource.slateLight
                        }
                        AppIcon {
                            objectName: "greetingIcon"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: empty.screen ? empty.screen.isDictating : false
                            width: 24
                            height: 24
                            name: "audio-lines"
                            color: ColorResource.slateLight
                        }
                    }

                    Row {
                        id: incognitoGreetingRow
                        objectName: "incognitoGreetingRow"
                        spacing: 8
                        opacity: empty.incognito ? 1 : 0
                        visible: opacity > 0
                        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "incognitoGreetingLine"
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("You are Incognito")
                            font: AppFonts.font("GoogleSansFlex120pt-SemiBold", 28)
                            color: ColorResource.slateLight
                        }
                        AppIcon {
                            objectName: "incognitoGreetingIcon"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 28
                            height: 28
                            name: "Incognito Fill"
                            color: ColorResource.slateLight
                        }
                    }
                }
            }

            ChatInputView {
                objectName: "emptyStateComposer"
                width: parent.width
                viewModel: empty.viewModel
                placeholder: "How can I help you today?"
            }

            Column {
                objectName: "suggestionList"
                width: parent.width
                Repeater {
                    model: empty.suggestions
                    SuggestionRow {
                        required property string modelData
                        required property int index
                        objectName: "suggestion" + index
                        width: parent.width
                        text: modelData
                        onAction: empty.viewModel.setInputText(modelData)
                    }
                }
            }
        }
    }
}
