import QtQuick
import QtTest
import Lanternfox
import LanternfoxTest

TestCase {
    id: testCase
    name: "AppLoadingOverlay"
    when: windowShown
    visible: true // a TestCase is hidden by default, which keeps the pointer away
    width: 800
    height: 600

    Component {
        id: screen

        Item {
            id: content
            property int clicks: 0
            property int wheels: 0
            property alias overlay: overlay
            property alias withBackdrop: overlay.showBackdrop
            anchors.fill: parent

            MouseArea {
                anchors.fill: parent
                onClicked: content.clicks++
                onWheel: content.wheels++
            }
            AppLoadingOverlay {
                id: overlay
                showBackdrop: true
            }
        }
    }

    Component {
        id: bareOverlay
        AppLoadingOverlay { showBackdrop: false }
    }

    function init() {
        failOnWarning(/.?/);
    }

    // The pointer acts where the items lie once the scene has settled.
    function settle() {
        compare(SettledScene.waitFor(testCase), "");
    }

    function test_backdropSwallowsClicks() {
        const scene = createTemporaryObject(screen, testCase);
        settle();
        compare(scene.overlay.width, testCase.width);
        compare(scene.overlay.height, testCase.height);
        mouseClick(scene, 20, 20);
        mouseClick(scene, 20, 20, Qt.RightButton);
        mouseWheel(scene, 20, 20, 0, -120);
        mouseClick(scene, 400, 300); // on the card
        compare(scene.clicks, 0);
        compare(scene.wheels, 0);
    }

    function test_withoutBackdropOnlyTheCardIsThere() {
        const scene = createTemporaryObject(screen, testCase, { withBackdrop: false });
        settle();
        compare(scene.overlay.width, 64);
        compare(scene.overlay.height, 64);
        verify(!findChild(scene.overlay, "loadingBackdrop").visible);
        mouseClick(scene, 400, 300);
        compare(scene.clicks, 1);
    }

    function test_sizes() {
        const overlay = createTemporaryObject(bareOverlay, testCase);
        const card = findChild(overlay, "loadingCard");
        const spinner = findChild(overlay, "loadingSpinner");
        compare(card.width, 64);
        compare(card.height, 64);
        compare(card.radius, 14);
        compare(spinner.width, 28);
        compare(spinner.height, 28);
        compare(spinner.x, 18);
        compare(spinner.y, 18);
        verify(Qt.colorEqual(card.color, ColorResource.ivoryMedium));
    }

    function test_spinnerTurnsAndRestartsWhenShownAgain() {
        let overlay = createTemporaryObject(bareOverlay, testCase);
        let spinner = findChild(overlay, "loadingSpinner");
        verify(spinner.isAnimating);
        tryVerify(() => spinner.angle > 90);
        overlay.destroy();
        tryVerify(() => findChild(testCase, "loadingSpinner") === null);
        overlay = createTemporaryObject(bareOverlay, testCase);
        spinner = findChild(overlay, "loadingSpinner");
        verify(spinner.angle < 45);
        verify(spinner.isAnimating);
    }

    // Hidden, it draws nothing and so does not turn; shown again, it turns afresh.
    function test_spinnerTurnsOnlyWhileShown() {
        const overlay = createTemporaryObject(bareOverlay, testCase);
        const spinner = findChild(overlay, "loadingSpinner");
        verify(spinner.isAnimating);
        overlay.visible = false;
        verify(!spinner.isShown);
        verify(!spinner.isAnimating);
        const stoppedAt = spinner.angle;
        // A shown spinner beside it turns on the same animation clock: once it has turned,
        // the hidden one would have too.
        const witness = findChild(createTemporaryObject(bareOverlay, testCase), "loadingSpinner");
        const witnessFrom = witness.angle;
        tryVerify(() => Math.abs(witness.angle - witnessFrom) > 30);
        compare(spinner.angle, stoppedAt);
        overlay.visible = true;
        verify(spinner.isAnimating);
        tryVerify(() => spinner.angle > 90);
    }

    function test_aSpinnerOutsideAWindowDoesNotTurn() {
        const overlay = createTemporaryObject(bareOverlay, null);
        const spinner = findChild(overlay, "loadingSpinner");
        verify(!spinner.isShown);
        verify(!spinner.isAnimating);
    }
}
