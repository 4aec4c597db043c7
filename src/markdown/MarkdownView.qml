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
    // outside it are not drawn, which keeps long replies cheap to scroll and to stream.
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

    // The band of this item that is on screen, widened by a margin and rounded to coarse
    // steps, so that blocks change visibility only every few hundred pixels of scrolling.
    function updateVisibleBand() {
        if (!root.viewport || !root.viewport.visible) {
            blockList.visibleTop = -Infinity
            blockList.visibleBottom = Infinity
            return
        }
        const step = 256
        const top = root.mapFromItem(root.viewport, 0, 0).y
        blockList.visibleTop = Math.floor((top - step) / step) * step
        blockList.visibleBottom = Math.ceil((top + root.viewport.height + step) / step) * step
    }

    onViewportChanged: root.updateVisibleBand()
    onYChanged: root.updateVisibleBand()
    Component.onCompleted: root.updateVisibleBand()

    Connections {
        target: root.viewport
        ignoreUnknownSignals: true
        function onContentYChanged() { root.updateVisibleBand() }
        function onContentHeightChanged() { root.updateVisibleBand() }
        function onHeightChanged() { root.updateVisibleBand() }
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
        // Last, so that the rows are made with everything else in place.
        blocks: document.blocks
    }
}
