import QtQuick
import QtQuick.Controls
import Lanternfox

// A popover hung on its parent (the anchor): a rounded card with an arrow on the anchor's
// asked-for edge, turned to the other side when the window has no room there (see
// PopoverPlacement), and a soft shadow. Its user binds `visible` to its own state and clears
// that state in onClosed. A menu sets holdsKeyboard: while open it holds the keyboard, so
// Escape reaches it and typing reaches nothing behind it, and gives it back when it goes, to
// where it was before or, when one of its entries opened a dialog, once that dialog goes
// (KeyboardHold, as a layer does).
Popup {
    id: popover

    // PopoverPlacement.Top: above the anchor, the arrow on its top edge; Bottom: below it.
    property int arrowEdge: PopoverPlacement.Top
    property color fill: ColorResource.ivoryMedium
    // The side it stands on once placed.
    readonly property int shownEdge: placement.edge
    // The window's overlay, which spans the whole window.
    readonly property Item overlayItem: Overlay.overlay
    property bool holdsKeyboard: false

    // In the popup's own item, which background and content share; it goes before the popup
    // leaves the window, while the keyboard can still be handed back.
    KeyboardHold {
        parent: popover.background ? popover.background.parent : null
        active: popover.holdsKeyboard && popover.opened
    }

    PopoverPlacement {
        id: placement
        preferredEdge: popover.arrowEdge
        contentSize: Qt.size(popover.width, popover.height)
    }

    // Read when it opens: where the anchor stands in the window (the placement follows the
    // popover's own size by itself).
    function place() {
        const anchor = popover.parent;
        const overlay = popover.overlayItem;
        if (!anchor || !overlay)
            return;
        const topLeft = anchor.mapToItem(overlay, 0, 0);
        placement.anchorRect = Qt.rect(topLeft.x, topLeft.y, anchor.width, anchor.height);
        placement.bounds = Qt.size(overlay.width, overlay.height);
    }

    x: placement.x
    y: placement.y
    padding: 8
    onAboutToShow: popover.place()

    background: Item {
        id: frame
        objectName: "popoverBackground"
        CardShadow {
            anchors.fill: parent
            radius: placement.cornerRadius
            blur: 12
            offsetY: 4
            strength: 0.16
        }
        Rectangle {
            anchors.fill: parent
            radius: placement.cornerRadius
            color: popover.fill
            border.width: 1
            border.color: ColorResource.miscBorder
        }
        PopoverArrow {
            id: tip
            pointsDown: placement.edge === PopoverPlacement.Top
            fill: popover.fill
            width: placement.arrowWidth
            height: placement.arrowHeight
            x: placement.arrowX - tip.width / 2
            y: tip.pointsDown ? frame.height - 1 : -tip.height + 1
        }
    }
}
