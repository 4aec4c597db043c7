import QtQuick
import Lanternfox

// Shows a Markdown text: GitHub-flavoured blocks with selectable text per block, code
// blocks, tables and remote images. Give it the whole text on every change (a streamed
// reply included); it re-parses at most once per frame and rebuilds only changed blocks.
// Its height follows the content; its width must be given.
Item {
    id: root

    // Straight to the document: a long reply is not copied into the script engine per change.
    property alias text: document.text
    // The look; the shared default (the chat's) unless another theme is given.
    property MarkdownTheme theme: MarkdownThemes.defaultTheme
    // Text can be selected with the mouse within each block.
    property bool selectable: true
    // Links open in the default browser (http and https only); linkActivated is emitted either way.
    property alias opensLinks: document.opensLinks
    readonly property alias document: document
    // The scrolling view this text is shown in (the nearest Flickable by default). Blocks well
    // outside it are not made or not drawn, which keeps long replies cheap to scroll and to
    // stream.
    property Item viewport: root.findViewport()

    signal linkActivated(string link)

    implicitHeight: blockList.implicitHeight

    function findViewport() {
        for (let item = root.parent; item; item = item.parent) {
            if (item.contentItem !== undefined && item.contentY !== undefined)
                return item
        }
        return null
    }

    MarkdownDocument {
        id: document
        theme: root.theme
        onLinkActivated: link => root.linkActivated(link)
    }

    MarkdownColumn {
        id: blockList
        objectName: "markdownBlockList"
        width: root.width
        spacing: root.theme ? root.theme.blockSpacing : 0
        document: document
        // Parses pending text once per drawn frame, right before laying it out.
        pacedDocument: document
        theme: root.theme
        selectable: root.selectable
        viewport: root.viewport
        // Last, so that the rows are made with everything else in place.
        blocks: document.blocks
    }
}
