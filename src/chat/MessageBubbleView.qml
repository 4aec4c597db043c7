pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// One turn of the open chat. A user turn is a bubble against the trailing edge: attachment
// tiles, pasted-text cards and the text exactly as typed, with copy (and edit on the latest
// user turn) under it. An assistant turn spans the width: "Thinking…" until the first text
// arrives, then the reply as Markdown and its sources; copy, share (and regenerate on the
// latest answer) once it has finished. Clicks are reported, never acted on here.
Item {
    id: bubble

    // The turn, as the message list's roles give it.
    property string messageID
    property string role
    // The text as stored; the reply is shown through the language table. Kept in C++ objects
    // rather than in properties declared here, which would copy a long reply into the script
    // engine at every chunk.
    property alias content: contentText.content
    // The list the turn's text is read from (by messageID); without one, content is set here.
    property alias messages: contentText.messages
    property bool isStreaming: false
    // The connection dropped after part of the reply: a line under it says so.
    property bool isCutOff: false
    // With isCutOff: the reply passed the length a reply may have; the line says that instead.
    property bool isTooLong: false
    property var attachments: []
    property var pastedTexts: []
    property var citations: []
    property bool showEditForLatestUser: false
    property bool showRegenerateForLatestAssistant: false
    // The pasted text whose preview sheet is open; null while none is.
    property var selectedPastedAttachment: null

    readonly property bool isUser: bubble.role === "user"
    readonly property bool showsThinking: !bubble.isUser && bubble.isStreaming
                                          && !contentText.hasContent
    readonly property bool showsButtons: bubble.isUser || !bubble.isStreaming
    // The open preview sheet; null while none is.
    property var previewSheet: null
    // Stands in at an estimated height without building its content, while the list finds
    // where a newly opened conversation ends.
    property bool deferred: false
    // Where a menu for this turn's share button goes; the assistant layout sets it.
    property Item shareButton: null

    signal copy()
    signal share()
    signal edit()
    signal regenerate()

    implicitHeight: bubble.deferred ? (bubble.isUser ? 60 : 240) : layout.implicitHeight
    height: bubble.implicitHeight

    // Feeds the reply's document itself, chunk by chunk, so the reply never passes through
    // the script engine.
    ChatMessageContent {
        id: contentText
        messageID: bubble.messageID
    }

    // Only the layout of the turn's role is built.
    Column {
        id: layout
        width: bubble.width

        Repeater {
            model: bubble.isUser && !bubble.deferred ? 1 : 0
            delegate: userLayout
        }

        Repeater {
            model: bubble.isUser || bubble.deferred ? 0 : 1
            delegate: assistantLayout
        }
    }

    Component {
        id: userLayout

        Column {
            id: userColumn
            readonly property real maxBubbleWidth: Math.max(0, width - 76)
            // What the bubble needs without wrapping; pasted-text cards take the whole width.
            readonly property real naturalContentWidth: Math.max(
                attachmentRow.visible ? attachmentRow.implicitWidth : 0,
                userText.visible ? naturalText.implicitWidth : 0)

            width: bubble.width
            spacing: 2

            Item {
                width: parent.width
                height: userBubble.height

                Rectangle {
                    id: userBubble
                    objectName: "userBubble"
                    anchors.right: parent.right
                    width: pastedCards.visible
                           ? userColumn.maxBubbleWidth
                           : Math.min(userColumn.maxBubbleWidth,
                                      userColumn.naturalContentWidth + 32)
                    height: bubbleContent.height + 16
                    radius: 14
                    color: ColorResource.ivoryMedium

                    Column {
                        id: bubbleContent
                        x: 16
                        y: 8
                        width: userBubble.width - 32
                        spacing: 10

                        Row {
                            id: attachmentRow
                            objectName: "attachmentRow"
                            visible: bubble.attachments.length > 0
                            spacing: 8
                            Repeater {
                                model: bubble.attachments
                                delegate: AttachmentPreviewTile {
                                    required property var modelData
                                    objectName: "bubbleAttachmentTile"
                                    width: 80
                                    height: 80
                                    attachment: modelData
                                }
                            }
                        }

                        Column {
                            id: pastedCards
                            objectName: "pastedCards"
                            visible: bubble.pastedTexts.length > 0
                            width: parent.width
                            spacing: 6
                            Repeater {
                                model: bubble.pastedTexts
                                delegate: PastedTextAttachmentCard {
                                    required property var modelData
                                    objectName: "bubblePastedCard"
                                    width: pastedCards.width
                                    attachment: modelData
                                    removable: false
                                    onTap: bubble.selectedPastedAttachment = modelData
                                }
                            }
                        }

                        // Verbatim, selectable, never interpreted; spaces alone still count.
                        TextEdit {
                            id: userText
                            objectName: "userText"
                            visible: contentText.hasContent
                            width: parent.width
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            text: contentText.content
                            font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                            color: ColorResource.slateLight
                            selectionColor: ColorResource.withOpacity(ColorResource.brandBase, 0.3)
                            selectedTextColor: ColorResource.slateLight
                        }
                    }
                }
            }

            // The text's width without wrapping, which a wrapping TextEdit cannot tell.
            Text {
                id: naturalText
                visible: false
                textFormat: Text.PlainText
                text: contentText.content
                font: userText.font
            }

            Row {
                objectName: "userButtons"
                anchors.right: parent.right
                spacing: 2
                MessageActionIconButton {
                    objectName: "copyButton"
                    iconName: "copy"
                    helpText: "Copy"
                    confirmationText: "Copied!"
                    onAction: bubble.copy()
                }
                MessageActionIconButton {
                    objectName: "editButton"
                    visible: bubble.showEditForLatestUser
                    iconName: "edit"
                    helpText: "Edit"
                    onAction: bubble.edit()
                }
            }
        }
    }

    Component {
        id: assistantLayout

        Column {
            width: bubble.width
            spacing: 2

            Column {
                id: replyColumn
                width: parent.width
                spacing: 12

                Row {
                    objectName: "thinkingRow"
                    visible: bubble.showsThinking
                    spacing: 8
                    BusyIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        padding: 0
                        scale: 0.75
                        running: bubble.showsThinking
                        palette.dark: ColorResource.cloudMedium
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "thinkingText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Thinking…")
                        font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                        color: ColorResource.slateLight
                    }
                }

                // The whole reply is looked up, so a stored fixed text shows translated.
                MarkdownView {
                    id: replyView
                    objectName: "replyText"
                    visible: !bubble.showsThinking
                    width: replyColumn.width
                    theme: replyTheme
                    Component.onCompleted: contentText.document = replyView.document
                }

                Text {
                    objectName: "cutOffNotice"
                    visible: bubble.isCutOff && !bubble.isStreaming
                    width: replyColumn.width
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: bubble.isTooLong ? qsTr("The reply was too long and was cut off here.")
                                           : qsTr("Connection lost. Please try again.")
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
                    color: ColorResource.cloudMedium
                }

                // Built in the window's spare time: the sources come with the reply's last
                // event, and the frame that shows the reply's end has enough to do.
                // Loaded by its file: a component of this file could not be built asynchronously
                // outside the context it was made in.
                Loader {
                    id: sourcesLoader
                    active: bubble.citations !== undefined && bubble.citations !== null
                            && bubble.citations.length > 0
                    asynchronous: true
                    width: replyColumn.width
                    source: "CitationsView.qml"
                    onLoaded: {
                        const sources = sourcesLoader.item as CitationsView;
                        sources.objectName = "citationsView";
                        sources.citations = Qt.binding(() => bubble.citations);
                    }
                }
            }

            Row {
                objectName: "assistantButtons"
                visible: !bubble.isStreaming
                spacing: 2
                MessageActionIconButton {
                    objectName: "copyButton"
                    iconName: "copy"
                    helpText: "Copy"
                    confirmationText: "Copied!"
                    onAction: bubble.copy()
                }
                MessageActionIconButton {
                    id: shareAction
                    objectName: "shareButton"
                    iconName: "share"
                    helpText: "Share"
                    onAction: bubble.share()
                    Component.onCompleted: bubble.shareButton = shareAction
                }
                MessageActionIconButton {
                    objectName: "regenerateButton"
                    visible: bubble.showRegenerateForLatestAssistant
                    iconName: "Regenerate"
                    helpText: "Regenerate"
                    onAction: bubble.regenerate()
                }
            }

            // The reply in the chat's font and colours, in either appearance.
            MarkdownTheme {
                id: replyTheme
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 14)
                textColor: ColorResource.slateLight
                headingColor: ColorResource.slateLight
                secondaryTextColor: ColorResource.cloudMedium
                linkColor: ColorResource.brandBase
                selectionColor: ColorResource.withOpacity(ColorResource.brandBase, 0.3)
                selectedTextColor: ColorResource.slateLight
                inlineCodeColor: ColorResource.slateLight
                inlineCodeBackground: ColorResource.ivoryLight
                codeBlockTextColor: ColorResource.slateLight
                codeBlockBackground: ColorResource.ivoryMedium
                codeBlockBorderColor: ColorResource.miscBorder
                codeBlockLabelColor: ColorResource.cloudMedium
                quoteBarColor: ColorResource.miscBorder
                thematicBreakColor: ColorResource.miscBorder
                tableBorderColor: ColorResource.miscBorder
                tableHeaderBackground: ColorResource.ivoryMedium
                imagePlaceholderColor: ColorResource.ivoryLight
            }
        }
    }

    // The sheet exists only while a pasted text is selected; its close button clears the
    // selection, which closes and removes it. Made inside the bubble, so that it finds the
    // window's overlay.
    onSelectedPastedAttachmentChanged: {
        const selected = bubble.selectedPastedAttachment !== null
                         && bubble.selectedPastedAttachment !== undefined;
        if (selected && !bubble.previewSheet) {
            bubble.previewSheet = sheetComponent.createObject(bubble);
        } else if (!selected && bubble.previewSheet) {
            bubble.previewSheet.destroy();
            bubble.previewSheet = null;
        }
    }

    Component {
        id: sheetComponent
        PastedTextPreviewSheet {
            attachment: bubble.selectedPastedAttachment
            onDismiss: bubble.selectedPastedAttachment = null
        }
    }
}
