import QtQuick
import Lanternfox

// One row of a MarkdownBlockModel, drawn by its kind.
Loader {
    id: block

    required property int kind
    required property string html
    required property string plainText
    required property int level
    required property string language
    required property bool tight
    required property string marker
    required property int task
    required property int columns
    required property string imageUrl
    required property string linkUrl
    required property MarkdownBlockModel blocks

    property MarkdownDocument document
    property MarkdownTheme theme
    property bool selectable: true
    property color textColor: block.theme.textColor
    property Component blockListComponent

    // The blocks inside a quote or list item, made from the MarkdownBlockList component the
    // view hands down (QML files cannot use each other's types in a cycle). The list gets its
    // blocks last, so its rows are made with everything else in place.
    component NestedBlocks: Loader {
        id: nested

        property MarkdownBlockModel blocks
        property bool tight: false
        property color textColor
        property MarkdownDocument document
        property MarkdownTheme theme
        property bool selectable: true
        property Component blockListComponent

        sourceComponent: nested.blockListComponent
        onLoaded: {
            const list = nested.item
            list.theme = Qt.binding(() => nested.theme)
            list.tight = Qt.binding(() => nested.tight)
            list.textColor = Qt.binding(() => nested.textColor)
            list.selectable = Qt.binding(() => nested.selectable)
            list.document = nested.document
            list.blockListComponent = nested.blockListComponent
            list.blocks = nested.blocks
        }
    }

    sourceComponent: {
        switch (block.kind) {
        case MarkdownBlockModel.Heading:
            return headingComponent
        case MarkdownBlockModel.CodeBlock:
            return codeComponent
        case MarkdownBlockModel.Quote:
            return quoteComponent
        case MarkdownBlockModel.List:
            return listBlockComponent
        case MarkdownBlockModel.Table:
            return tableComponent
        case MarkdownBlockModel.ThematicBreak:
            return breakComponent
        case MarkdownBlockModel.Image:
            return imageComponent
        default:
            return paragraphComponent
        }
    }

    // Qt 6.4's qmllint does not let components use the ids around them; these are only
    // created here, in this file's context.
    // qmllint disable unqualified
    Component {
        id: paragraphComponent
        Item {
            implicitHeight: para.implicitHeight
            MarkdownText {
                id: para
                width: parent.width
                objectName: "markdownParagraph"
                markup: block.html
                color: block.textColor
                document: block.document
                theme: block.theme
                selectByMouse: block.selectable
            }
        }
    }

    Component {
        id: headingComponent
        Item {
            implicitHeight: heading.implicitHeight
            MarkdownText {
                id: heading
                width: parent.width
                objectName: "markdownHeading"
                markup: block.html
                color: block.theme.headingColor
                fontScale: block.theme.headingScales[Math.min(Math.max(block.level, 1), 6) - 1] ?? 1
                fontWeight: block.theme.headingWeight
                topPadding: block.level <= 2 ? block.theme.blockSpacing / 2 : 0
                document: block.document
                theme: block.theme
                selectByMouse: block.selectable
            }
        }
    }

    Component {
        id: codeComponent
        Item {
            implicitHeight: codeLoader.height + 2 * block.theme.codeBlockMargin

            Loader {
                id: codeLoader
                y: block.theme.codeBlockMargin
                width: parent.width
                sourceComponent: block.theme.codeBlockComponent ?? defaultCodeComponent
                // A theme's own component gets whichever of these it declares.
                onLoaded: {
                    if ("language" in item)
                        item.language = Qt.binding(() => block.language)
                    if ("code" in item)
                        item.code = Qt.binding(() => block.plainText)
                    if ("theme" in item)
                        item.theme = Qt.binding(() => block.theme)
                    if ("selectable" in item)
                        item.selectable = Qt.binding(() => block.selectable)
                }
            }
        }
    }

    Component {
        id: defaultCodeComponent
        MarkdownCodeBlock {}
    }

    Component {
        id: quoteComponent
        Item {
            objectName: "markdownQuote"
            implicitHeight: quoteBlocks.implicitHeight

            Rectangle {
                width: block.theme.quoteBarWidth
                height: parent.height
                radius: width / 2
                color: block.theme.quoteBarColor
            }
            NestedBlocks {
                id: quoteBlocks
                x: block.theme.quoteBarWidth + block.theme.quoteIndent
                width: parent.width - x
                blocks: block.blocks
                document: block.document
                theme: block.theme
                selectable: block.selectable
                textColor: block.theme.secondaryTextColor
                blockListComponent: block.blockListComponent
            }
        }
    }

    Component {
        id: listBlockComponent
        Column {
            id: listColumn
            objectName: "markdownList"
            spacing: block.tight ? block.theme.tightSpacing : block.theme.blockSpacing

            Repeater {
                model: block.blocks
                delegate: Item {
                    id: listItem

                    required property string marker
                    required property int task
                    required property bool tight
                    required property string html
                    required property MarkdownBlockModel blocks

                    width: listColumn.width
                    implicitHeight: Math.max(markerText.implicitHeight, itemContent.implicitHeight)

                    Text {
                        id: markerText
                        visible: listItem.task === MarkdownBlockModel.NoTask
                        width: block.theme.listIndent - 6
                        horizontalAlignment: Text.AlignRight
                        textFormat: Text.PlainText
                        text: listItem.marker
                        font: block.theme.font
                        color: block.theme.secondaryTextColor
                    }
                    // The check box of a task item, made only for task items.
                    Loader {
                        active: listItem.task !== MarkdownBlockModel.NoTask
                        sourceComponent: Rectangle {
                            objectName: listItem.task === MarkdownBlockModel.DoneTask ? "markdownTaskDone"
                                        : listItem.task === MarkdownBlockModel.OpenTask ? "markdownTaskOpen" : ""
                            readonly property real side: Math.round(block.theme.pixelSize * 0.9)
                            width: side
                            height: side
                            x: block.theme.listIndent - 6 - side
                            y: Math.round((markerText.implicitHeight - side) / 2)
                            radius: 3
                            color: listItem.task === MarkdownBlockModel.DoneTask ? block.theme.linkColor : "transparent"
                            border.width: listItem.task === MarkdownBlockModel.DoneTask ? 0 : 1
                            border.color: block.theme.secondaryTextColor

                            Text {
                                anchors.centerIn: parent
                                visible: listItem.task === MarkdownBlockModel.DoneTask
                                text: "\u2713"
                                color: "white"
                                font.pixelSize: parent.side - 2
                                font.bold: true
                            }
                        }
                    }
                    // An item of one paragraph shows its text here; anything else gets a block list.
                    Loader {
                        id: itemContent
                        x: block.theme.listIndent
                        width: listItem.width - x
                        sourceComponent: listItem.html !== "" ? itemText : itemBlocks
                    }
                    Component {
                        id: itemText
                        Item {
                            implicitHeight: itemParagraph.implicitHeight
                            MarkdownText {
                                id: itemParagraph
                                width: parent.width
                                objectName: "markdownParagraph"
                                markup: listItem.html
                                color: block.textColor
                                document: block.document
                                theme: block.theme
                                selectByMouse: block.selectable
                            }
                        }
                    }
                    Component {
                        id: itemBlocks
                        NestedBlocks {
                            blocks: listItem.blocks
                            tight: listItem.tight
                            document: block.document
                            theme: block.theme
                            selectable: block.selectable
                            textColor: block.textColor
                            blockListComponent: block.blockListComponent
                        }
                    }
                }
            }
        }
    }

    Component {
        id: tableComponent
        MarkdownTable {
            rows: block.blocks
            columns: block.columns
            document: block.document
            theme: block.theme
            selectable: block.selectable
            textColor: block.textColor
        }
    }

    Component {
        id: breakComponent
        Item {
            objectName: "markdownBreak"
            implicitHeight: block.theme.blockSpacing + 1
            Rectangle {
                y: Math.round(block.theme.blockSpacing / 2)
                width: parent.width
                height: 1
                color: block.theme.thematicBreakColor
            }
        }
    }

    Component {
        id: imageComponent
        Item {
            objectName: "markdownImage"
            implicitHeight: image.height

            RemoteImage {
                id: image
                readonly property bool sized: image.naturalWidth > 0 && image.naturalHeight > 0
                readonly property real fittedWidth: Math.min(parent.width, image.naturalWidth,
                                                             image.naturalWidth * block.theme.imageMaxHeight / Math.max(1, image.naturalHeight))
                source: block.imageUrl
                width: image.sized ? image.fittedWidth : Math.min(parent.width, 240)
                height: image.sized ? image.fittedWidth * image.naturalHeight / image.naturalWidth : 135
                placeholderColor: block.theme.imagePlaceholderColor
            }
            HoverHandler {
                enabled: block.linkUrl !== ""
                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                enabled: block.linkUrl !== ""
                onTapped: block.document.activateLink(block.linkUrl)
            }
        }
    }
    // qmllint enable unqualified
}
