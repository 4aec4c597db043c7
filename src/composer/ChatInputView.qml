import QtQuick
import Lanternfox

// The message composer of the chat screen; the panel holds its parts and ComposerController
// its rules. The chat screen keeps one at a time (its two places are loaded, not hidden), so
// one composer answers the pending-message notification.
Item {
    id: input
    objectName: "chatInputView"

    property ComposerHost viewModel
    // English; looked up when shown.
    property string placeholder
    property int maxAttachmentCount: TextLimits.attachmentCount
    property int maxInputCharacters: TextLimits.composerCharacters
    // Reachability; without one the composer takes the network as up.
    property NetowrkChecker networkChecker: MainViewModel.networkChecker
    readonly property ComposerController controller: panel.controller

    implicitWidth: panel.implicitWidth
    implicitHeight: panel.implicitHeight
    height: implicitHeight

    ComposerPanel {
        id: panel
        width: input.width
        viewModel: input.viewModel
        networkChecker: input.networkChecker
        placeholder: input.placeholder
        maxAttachmentCount: input.maxAttachmentCount
        maxInputCharacters: input.maxInputCharacters
    }
}
