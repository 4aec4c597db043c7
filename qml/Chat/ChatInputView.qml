import QtQuick
import Lanternfox

// The message composer of the chat screen; the panel holds its parts and ComposerController
// its rules. The chat screen keeps one at a time (its two places are loaded, not hidden), so
// one composer answers the pending-message notification.
ComposerPanel {
    id: input
    objectName: "chatInputView"

    // Reachability is set by the chat screen; without one the composer takes the network as up.
    height: implicitHeight
}
