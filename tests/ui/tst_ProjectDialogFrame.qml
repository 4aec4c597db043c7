import QtQuick
import QtTest
import Lanternfox
import LanternfoxTest

TestCase {
    id: testCase
    name: "ProjectDialogFrame"
    when: windowShown
    visible: true // a TestCase is hidden by default, which keeps the pointer away
    width: 800
    height: 600

    // A destructive dialog as the delete dialogs build it on the frame.
    Component {
        id: deleteDialog

        ProjectDialogFrame {
            id: dialog
            property int confirms: 0
            // The dialog's own state: the toggle reports a click and shows what this says.
            property bool ticked: false
            property alias acknowledgement: acknowledgement
            property alias confirmButton: confirmButton
            icon: "trash-can"
            title: "Delete Chat"
            subtitle: "This will permanently delete \"Groceries\"."

            Column {
                width: parent.width
                spacing: 16
                DialogAcknowledgementToggle {
                    id: acknowledgement
                    text: "I understand this will delete all chats."
                    checked: dialog.ticked
                    onToggled: checked => dialog.ticked = checked
                }
                DialogMainButton {
                    id: confirmButton
                    text: "Delete Chat"
                    textColor: ColorResource.miscWhite
                    fillColor: acknowledgement.checked
                               ? ColorResource.miscError
                               : ColorResource.withOpacity(ColorResource.miscError, 0.45)
                    enabled: acknowledgement.checked
                    onClicked: dialog.confirms++
                }
            }
        }
    }

    Component {
        id: plainDialog
        ProjectDialogFrame {
            icon: "pen"
            title: "Rename Chat"
            subtitle: "Update the name of this chat"
        }
    }

    SignalSpy { id: cancelSpy; signalName: "cancel" }

    function init() {
        failOnWarning(/.?/);
        cancelSpy.clear();
    }

    function open(component) {
        const dialog = createTemporaryObject(component, testCase);
        verify(dialog);
        cancelSpy.target = dialog;
        settle();
        return dialog;
    }

    // The pointer acts where the items lie once the scene has settled.
    function settle() {
        compare(SettledScene.waitFor(testCase), "");
    }

    function test_backdropClickCancelsOnce() {
        const dialog = open(deleteDialog);
        mouseClick(dialog, 20, 20);
        compare(cancelSpy.count, 1);
        mouseClick(dialog, dialog.width - 5, dialog.height - 5, Qt.RightButton);
        compare(cancelSpy.count, 1);
        compare(dialog.confirms, 0);
    }

    function test_clicksOnTheCardDoNotCancel() {
        const dialog = open(deleteDialog);
        const card = findChild(dialog, "dialogCard");
        compare(card.width, 360);
        mouseClick(card, card.width / 2, 22); // between icon and close button
        mouseClick(findChild(dialog, "dialogTitle"));
        mouseClick(findChild(dialog, "dialogSubtitle"));
        mouseClick(card, 4, card.height - 4);
        compare(cancelSpy.count, 0);
    }

    function test_closeButtonCancels() {
        const dialog = open(deleteDialog);
        const close = findChild(dialog, "dialogCloseButton");
        compare(close.width, 32);
        compare(close.height, 32);
        mouseClick(close);
        compare(cancelSpy.count, 1);
        mouseClick(close);
        compare(cancelSpy.count, 2);
        compare(dialog.confirms, 0);
    }

    function test_destructiveConfirmWaitsForTheAcknowledgement() {
        const dialog = open(deleteDialog);
        verify(!dialog.acknowledgement.checked);
        verify(!dialog.confirmButton.enabled);
        mouseClick(dialog.confirmButton);
        compare(dialog.confirms, 0);

        // Anywhere on the text ticks the box.
        mouseClick(dialog.acknowledgement, dialog.acknowledgement.width - 10, dialog.acknowledgement.height / 2);
        verify(dialog.acknowledgement.checked);
        verify(dialog.confirmButton.enabled);
        verify(findChild(dialog, "acknowledgementTick").opacity === 1);
        mouseClick(dialog.confirmButton);
        compare(dialog.confirms, 1);

        mouseClick(dialog.acknowledgement);
        verify(!dialog.confirmButton.enabled);
        mouseClick(dialog.confirmButton);
        compare(dialog.confirms, 1);
        compare(cancelSpy.count, 0);
    }

    // A click asks for the other state and leaves its user's binding in place: the user's
    // state, set back, shows at once.
    function test_theToggleNeverSetsItsOwnState() {
        const dialog = open(deleteDialog);
        mouseClick(dialog.acknowledgement);
        verify(dialog.ticked);
        verify(dialog.acknowledgement.checked);
        dialog.ticked = false;
        verify(!dialog.acknowledgement.checked);
        verify(!dialog.confirmButton.enabled);
        mouseClick(dialog.acknowledgement);
        verify(dialog.acknowledgement.checked);
    }

    function test_anewDialogStartsUnticked() {
        let dialog = open(deleteDialog);
        mouseClick(dialog.acknowledgement);
        verify(dialog.acknowledgement.checked);
        dialog.destroy();
        dialog = open(deleteDialog);
        verify(!dialog.acknowledgement.checked);
        verify(!dialog.confirmButton.enabled);
    }

    function test_iconTint() {
        const trash = open(deleteDialog);
        verify(Qt.colorEqual(findChild(trash, "dialogIcon").color, ColorResource.miscError));
        const pen = open(plainDialog);
        verify(Qt.colorEqual(findChild(pen, "dialogIcon").color, ColorResource.slateLight));
        // Only the exact name is destructive.
        ignoreWarning(/no image named "Trash-can"/);
        pen.icon = "Trash-can";
        verify(Qt.colorEqual(findChild(pen, "dialogIcon").color, ColorResource.slateLight));
    }

    function test_longTextsWrapInsideTheCard() {
        const dialog = open(plainDialog);
        const card = findChild(dialog, "dialogCard");
        const shortHeight = card.height;
        dialog.title = "A title that keeps going ".repeat(12);
        dialog.subtitle = "x".repeat(300);
        tryVerify(() => card.height > shortHeight + 80);
        compare(card.width, 360);
        compare(findChild(dialog, "dialogTitle").width, 328);
        verify(findChild(dialog, "dialogSubtitle").lineCount > 2);
        // The card stays centred.
        fuzzyCompare(card.y + card.height / 2, dialog.height / 2, 1);
    }

    function test_keysDoNothing() {
        const dialog = open(deleteDialog);
        keyClick(Qt.Key_Escape);
        keyClick(Qt.Key_Return);
        compare(cancelSpy.count, 0);
        compare(dialog.confirms, 0);
    }

    function test_contentGetsTheInnerWidth() {
        const dialog = open(deleteDialog);
        compare(findChild(dialog, "dialogContent").width, 328);
        compare(dialog.confirmButton.width, 328);
        compare(dialog.confirmButton.height, 40);
    }
}
