import QtQuick
import QtQuick.Controls
import Lanternfox

// The answer of the current run: a placeholder while there is none, else the shared Markdown
// renderer over the answer with its bare code fenced (markdownDisplayText), in the artifact
// theme. The feed gives the renderer only what each chunk added; the renderer re-parses at
// most once per frame and rebuilds only changed blocks. The text goes straight to the feed,
// or the feed follows the engine's output (source): a string bound through a script would
// keep a copy of the whole answer per chunk.
Rectangle {
    id: panel

    property alias text: feed.text
    property alias source: feed.source
    property bool isGenerating: false
    // The text is what a run kept of an answer too long for the panel.
    property bool cutOff: false
    readonly property alias markdownView: markdown
    readonly property alias feed: feed
    readonly property alias scroller: scroller

    radius: 10
    color: ColorResource.ivoryMedium

    ArtifactOutputTheme {
        id: outputTheme
    }

    ScrollView {
        id: scroller
        objectName: "outputScroller"
        anchors.fill: parent
        anchors.margins: 1
        clip: true
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        Item {
            width: scroller.availableWidth
            implicitHeight: (feed.empty ? placeholder.implicitHeight
                                        : markdown.implicitHeight
                                          + (cutOffNotice.visible ? cutOffNotice.implicitHeight + 8 : 0))
                            + 24

            Text {
                id: placeholder
                objectName: "outputPlaceholder"
                visible: feed.empty
                x: 12
                y: 12
                width: parent.width - 24
                wrapMode: Text.Wrap
                text: panel.isGenerating ? qsTr("Generating output...")
                                         : qsTr("Tap on, Generate Button to get output here...")
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 15)
                color: ColorResource.cloudMedium
            }

            MarkdownView {
                id: markdown
                objectName: "outputMarkdown"
                visible: !feed.empty
                x: 12
                y: 12
                width: parent.width - 24
                theme: outputTheme
                selectable: true
            }
            Text {
                id: cutOffNotice
                objectName: "outputCutOffNotice"
                visible: panel.cutOff && !feed.empty
                x: 12
                y: markdown.y + markdown.implicitHeight + 8
                width: parent.width - 24
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: qsTr("The output was too long and was cut off here.")
                font: AppFonts.font("GoogleSansFlex120pt-Regular", 13)
                color: ColorResource.cloudMedium
            }
            ArtifactOutputFeed {
                id: feed
                document: markdown.document
            }
            // Another answer opens at its start.
            Connections {
                target: markdown.document
                function onStartedOver() {
                    scroller.ScrollBar.vertical.position = 0
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: ColorResource.miscBorder
    }
}
