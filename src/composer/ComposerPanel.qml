pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Lanternfox

// The chat screen's input panel: waiting files and pasted-text cards, the text field, the
// counter, the chips with their menus, enhance, voice and send or stop, and the composer's
// alerts. Rules and state live in ComposerController; this is layout and bindings.
// Controls take no keyboard focus, so Return still sends after a click on one of them.
Item {
    id: panel

    property ComposerHost viewModel
    property NetowrkChecker networkChecker: null
    property MainViewModel mainViewModel: null
    // English; looked up when shown.
    property string placeholder: "How can I help you today?"
    property int maxAttachmentCount: TextLimits.attachmentCount
    property int maxInputCharacters: TextLimits.composerCharacters
    readonly property alias controller: composer
    readonly property alias field: field
    readonly property bool isRecording: panel.viewModel.speechService
                                        && panel.viewModel.speechService.isRecording
    property bool syncingField: false

    implicitWidth: 640
    implicitHeight: frame.implicitHeight

    ComposerController {
        id: composer
        viewModel: panel.viewModel
        networkChecker: panel.networkChecker
        mainViewModel: panel.mainViewModel
        maxInputCharacters: panel.maxInputCharacters
        maxAttachmentCount: panel.maxAttachmentCount
        onFieldTextChanged: panel.loadFieldFromSession()
        onFocusRequested: field.forceActiveFocus()
        onCaretToEndRequested: field.cursorPosition = field.length
    }

    // Where a press in the box that is not on a control puts the caret.
    function typeAtTheEnd() {
        field.forceActiveFocus();
        field.cursorPosition = field.length;
    }

    function loadFieldFromSession() {
        panel.syncingField = true
        field.text = panel.viewModel.inputText
        panel.syncingField = false
    }

    Connections {
        target: panel.viewModel
        function onInputTextVersionChanged() { panel.loadFieldFromSession() }
    }

    Component.onCompleted: {
        panel.loadFieldFromSession()
        composer.refreshFromSession()
    }

    // The key rules for every key press of the window while the panel shows, not only the
    // field's: Return sends after a click into a reply's text too.
    ComposerKeyMonitor {
        controller: composer
        fieldEnabled: field.enabled
        composing: field.preeditText.length > 0
        overlayLayer: Overlay.overlay
        field: field
    }

    Rectangle {
        id: frame
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: column.implicitHeight
        height: implicitHeight
        radius: 14
        color: ColorResource.ivoryMedium
        border.color: ColorResource.miscBorder
        border.width: 1

        // The field is only as tall as its text: a press anywhere else in the box puts the
        // caret at its end. The field, the cards and the controls take their own presses, and
        // keep the arrow over them.
        MouseArea {
            objectName: "composerBoxArea"
            anchors.fill: parent
            enabled: field.enabled
            cursorShape: Qt.IBeamCursor
            onPressed: panel.typeAtTheEnd()
        }

        Column {
            id: column
            width: parent.width

            // Waiting files.
            ListView {
                id: strip
                objectName: "attachmentStrip"
                visible: panel.viewModel.attachments.length > 0
                width: parent.width
                height: visible ? 96 : 0
                orientation: ListView.Horizontal
                spacing: 8
                leftMargin: 12
                rightMargin: 12
                clip: true
                model: panel.viewModel.attachments
                delegate: InputAttachmentTile {
                    required property var modelData
                    // Placed by the strip's own height: the list lays its delegates out along
                    // x only, and an anchor to its content item left the tile half above the
                    // strip in the compiled views.
                    y: Math.round((strip.height - height) / 2)
                    attachment: modelData
                    uploading: panel.viewModel.composerAttachments.isUploadingAttachment && modelData.publicURL === ""
                    onRemove: panel.viewModel.removeAttachment(modelData.id)
                    // The arrow over the whole tile, not only its remove button.
                    HoverHandler { cursorShape: Qt.ArrowCursor }
                }
                // The list takes a press beside its files as the start of a drag; the press
                // puts the caret in the field all the same.
                TapHandler {
                    enabled: field.enabled
                    onPressedChanged: if (pressed) panel.typeAtTheEnd()
                }
            }

            // Pasted-text cards.
            Item {
                visible: panel.viewModel.pastedTextAttachments.length > 0
                width: parent.width
                height: visible ? cards.height + 8 : 0
                ListView {
                    id: cards
                    objectName: "pastedTextCards"
                    y: 8
                    x: 12
                    width: parent.width - 24
                    height: Math.min(56 * count, 120)
                    spacing: 6
                    clip: true
                    model: panel.viewModel.pastedTextAttachments
                    delegate: PastedTextAttachmentCard {
                        required property var modelData
                        width: cards.width
                        attachment: modelData
                        removable: true
                        onTap: composer.selectedPastedAttachment = modelData
                        onRemove: composer.removePastedText(modelData.id)
                    }
                    // Between and beside the cards, as beside the files.
                    TapHandler {
                        enabled: field.enabled
                        onPressedChanged: if (pressed) panel.typeAtTheEnd()
                    }
                }
            }

            // The text field, 1 to 6 lines, then it scrolls.
            ScrollView {
                id: fieldScroll
                width: parent.width
                height: Math.min(field.implicitHeight,
                                 6 * fontMetrics.lineSpacing + field.topPadding + field.bottomPadding)
                // A scroll bar takes presses along its edge even while it is not drawn: the
                // text wraps, so there is none across, and none down until the text scrolls.
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                ScrollBar.vertical.policy: field.implicitHeight > fieldScroll.height
                                           ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                FontMetrics {
                    id: fontMetrics
                    font: field.font
                }
                TextArea {
                    id: field
                    objectName: "composerField"
                    padding: 12
                    wrapMode: TextArea.Wrap
                    placeholderText: qsTr(panel.placeholder)
                    placeholderTextColor: ColorResource.cloudMedium
                    font: AppFonts.font("GoogleSansFlex120pt-Regular", 16)
                    color: ColorResource.slateLight
                    background: null
                    focus: true
                    enabled: !panel.viewModel.isEnhancingPrompt && !panel.isRecording
                    onTextChanged: if (!panel.syncingField) composer.textEdited(text)
                    // The primary selection's paste follows the same rules.
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.MiddleButton
                        // Over the field its own I-beam, not this area's arrow.
                        cursorShape: Qt.IBeamCursor
                        onPressed: (mouse) => { mouse.accepted = composer.pasteSelection(field.enabled) }
                    }
                }
            }

            // Counter near the limit.
            Item {
                visible: composer.showCounter
                width: parent.width
                height: visible ? counter.height + 4 : 0
                Text {
                    textFormat: Text.PlainText
                    id: counter
                    objectName: "characterCounter"
                    y: 4
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    text: composer.inputCharCount + "/" + panel.maxInputCharacters
                    font: AppFonts.font("GoogleSansFlex120pt-Medium", 11)
                    color: composer.inputCharCount < panel.maxInputCharacters ? ColorResource.cloudMedium
                                                                               : ColorResource.miscError
                }
            }

            // Rewrite notice.
            Item {
                visible: panel.viewModel.isEnhancingPrompt
                width: parent.width
                height: visible ? 28 : 0
                Row {
                    x: 12
                    y: 8
                    spacing: 8
                    SmallSpinner {
                        objectName: "restyleSpinner"
                        width: 16
                        height: 16
                        running: parent.visible
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: qsTr("Restyling prompt...")
                        font: AppFonts.font("GoogleSansFlex120pt-Medium", 12)
                        color: ColorResource.slateLight
                    }
                }
            }

            // Listening row or control row.
            Item {
                width: parent.width
                height: 42
                ListeningRow {
                    objectName: "listeningRow"
                    visible: panel.isRecording
                    x: 12
                    width: parent.width - 24
                    height: 32
                    onStop: panel.viewModel.toggleVoiceInput()
                }
                ComposerControlRow {
                    objectName: "controlRow"
                    visible: !panel.isRecording
                    x: 12
                    width: parent.width - 24
                    height: 32
                    viewModel: panel.viewModel
                    controller: composer
                }
            }
        }
    }

    // --- alerts, in their order ---------------------------------------------------------
    ComposerAlert {
        objectName: "noInternetAlert"
        title: qsTr("No Internet Connection")
        message: qsTr("Please check your internet connection and try again.")
        shown: composer.showNoInternetAlert
        onDismissed: composer.showNoInternetAlert = false
    }
    ComposerAlert {
        objectName: "permissionAlert"
        title: qsTr(composer.permissions.permissionAlertTitle)
        message: qsTr(composer.permissions.permissionAlertMessage)
        // "Open Settings" only where a settings program was found; otherwise just OK. Looked
        // for only once the alert shows: finding one searches the PATH.
        readonly property bool offersSettings: shown && composer.permissions.canOpenSettings
        acceptText: offersSettings ? qsTr("Open Settings") : qsTr("OK")
        rejectText: offersSettings ? qsTr("Cancel") : ""
        shown: composer.permissions.showPermissionAlert
        onAccepted: {
            if (composer.permissions.canOpenSettings)
                composer.permissions.openSettings();
        }
        onDismissed: composer.permissions.showPermissionAlert = false
    }
    ComposerAlert {
        objectName: "uploadFailedAlert"
        title: qsTr("Upload Failed")
        message: panel.viewModel.composerAttachments.attachmentUploadError !== undefined
                 ? qsTr(panel.viewModel.composerAttachments.attachmentUploadError) : qsTr("Unable to upload file.")
        shown: panel.viewModel.composerAttachments.attachmentUploadError !== undefined
        onDismissed: panel.viewModel.composerAttachments.attachmentUploadError = undefined
    }
    ComposerAlert {
        objectName: "pasteTooLargeAlert"
        title: qsTr("Pasted Text Too Large")
        message: qsTr("The pasted text exceeds the maximum supported size of 1,000,000 characters. Please paste a smaller text.")
        shown: composer.showPasteTooLargeAlert
        onDismissed: composer.showPasteTooLargeAlert = false
    }
    ComposerAlert {
        objectName: "textTrimmedAlert"
        title: qsTr("Text Trimmed")
        message: panel.viewModel.composerAttachments.pastedTextLimitAlert !== undefined ? panel.viewModel.composerAttachments.pastedTextLimitAlert : ""
        shown: panel.viewModel.composerAttachments.pastedTextLimitAlert !== undefined
        onDismissed: panel.viewModel.composerAttachments.pastedTextLimitAlert = undefined
    }

    // Preview of a pasted-text card.
    PastedTextPreviewSheet {
        objectName: "pastedTextPreview"
        attachment: composer.selectedPastedAttachment
        onDismiss: composer.selectedPastedAttachment = undefined
    }
}
