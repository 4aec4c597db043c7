import QtQuick
import Lanternfox

// Shows a Markdown text: GitHub-flavoured blocks with selectable text per block, code
// blocks, tables and remote images. Give it the whole text on every change (a streamed
// reply included); it re-parses at most once per frame and rebuilds only changed blocks.
// Its height follows the content; its width must be given.
Item {
    id: root

    property string text
    // The look; the shared default (the chat's) unless another theme is given.
    property MarkdownTheme theme: MarkdownThemes.defaultTheme
    // Text can be selected with the mouse within each block.
    property bool selectable: true
    // Links open in the default browser (http and https only); linkActivated is emitted either way.
    property alias opensLinks: document.opensLinks
    readonly property alias document: document

    signal linkActivated(string link)

    implicitHeight: blockList.implicitHeight

    MarkdownDocument {
        id: document
        text: root.text
        theme: root.theme
        onLinkActivated: link => root.linkActivated(link)
    }

    MarkdownBlockList {
        id: blockList
        objectName: "markdownBlockList"
        width: root.width
        blocks: document.blocks
        document: document
        theme: root.theme
        selectable: root.selectable
    }
}
