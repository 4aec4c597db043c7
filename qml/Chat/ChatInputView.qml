import QtQuick
import Lanternfox

// The message composer of the chat screen; the panel holds its parts and ComposerController
// its rules.
Item {
    id: input
    objectName: "chatInputView"

    property ChatViewModel viewModel
    // English; looked up when shown.
    property string placeholder
    property int maxAttachmentCount: 3
    property int maxInputCharacters: 5000
    // Reachability; without one the composer takes the network as up.
    property NetowrkChecker networkChecker: null
    readonly property ComposerController controller: loader.item ? loader.item.controller : null

    implicitHeight: loader.item ? loader.item.implicitHeight : 56
    height: implicitHeight

    Loader {
        id: loader
        width: parent.width
        active: input.viewModel !== null
        sourceComponent: ComposerPanel {
            width: loader.width
            viewModel: input.viewModel
            networkChecker: input.networkChecker
            placeholder: input.placeholder
            maxAttachmentCount: input.maxAttachmentCount
            maxInputCharacters: input.maxInputCharacters
        }
    }
}
