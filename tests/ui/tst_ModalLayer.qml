import QtQuick
import QtQuick.Controls
import QtTest
import Lanternfox

// Layers over a field: each holds the keyboard while shown, so typing reaches nothing behind,
// and when the layers go, in whatever order, the field has it again.
TestCase {
    id: testCase
    name: "ModalLayer"
    when: windowShown
    visible: true
    width: 400
    height: 300

    TextInput {
        id: field
        width: 200
        height: 20
    }
    TextInput {
        id: other
        y: 40
        width: 200
        height: 20
    }
    ModalLayer {
        id: lower
    }
    ModalLayer {
        id: upper
    }
    // A layer inside another, and one inside a popup.
    ModalLayer {
        id: outer
        ModalLayer {
            id: inner
        }
    }
    Popup {
        id: popup
        width: 100
        height: 100
        Item {
            KeyboardHold {
                active: true
            }
        }
    }
    Component {
        id: madeLayer
        ModalLayer {
            shown: true
        }
    }

    function init() {
        failOnWarning(/.?/);
        lower.shown = false;
        upper.shown = false;
        outer.shown = false;
        inner.shown = false;
        popup.close();
        field.text = "";
        other.text = "";
        field.forceActiveFocus();
        keyClick(Qt.Key_A);
        compare(field.text, "a");
    }

    function test_layersCloseInAnyOrder_data() {
        return [
            { tag: "the upper one first", first: upper, second: lower },
            { tag: "the lower one first", first: lower, second: upper }
        ];
    }
    function test_layersCloseInAnyOrder(data) {
        lower.shown = true;
        upper.shown = true;
        verify(upper.activeFocus);
        keyClick(Qt.Key_X);
        data.first.shown = false;
        verify(data.second.activeFocus);
        keyClick(Qt.Key_X);
        data.second.shown = false;
        verify(field.activeFocus);
        keyClick(Qt.Key_B);
        compare(field.text, "ab");
    }

    // A layer made for one showing and dismantled gives the keyboard back too; one that is
    // disabled (fading out) no longer holds it.
    function test_aDismantledOrDisabledLayerGivesItBack() {
        const layer = createTemporaryObject(madeLayer, testCase);
        verify(layer.activeFocus);
        layer.destroy();
        tryVerify(() => field.activeFocus);
        lower.shown = true;
        verify(!field.activeFocus);
        lower.enabled = false;
        verify(field.activeFocus);
        keyClick(Qt.Key_B);
        lower.enabled = true;
        compare(field.text, "ab");
    }

    // Where the layer's own action put the keyboard, it stays.
    function test_keyboardMovedMeanwhileStaysPut() {
        upper.shown = true;
        other.forceActiveFocus();
        upper.shown = false;
        verify(other.activeFocus);
        keyClick(Qt.Key_B);
        compare(other.text, "b");
        compare(field.text, "a");
    }

    // A layer around one that took the keyboard first gives it back where that one would; a
    // layer inside a popup gives it back as the popup closes.
    function test_aLayerInsideAnotherOrAPopupGivesItBack_data() {
        return [
            { tag: "the inner one closes first", inside: "layer" },
            { tag: "inside a popup", inside: "popup" }
        ];
    }
    function test_aLayerInsideAnotherOrAPopupGivesItBack(data) {
        if (data.inside === "layer") {
            inner.shown = true;
            outer.shown = true;
            verify(!field.activeFocus);
            keyClick(Qt.Key_X);
            inner.shown = false;
            verify(outer.activeFocus);
            outer.shown = false;
        } else {
            popup.open();
            tryVerify(() => popup.opened);
            verify(!field.activeFocus);
            keyClick(Qt.Key_X);
            popup.close();
            tryVerify(() => !popup.visible);
        }
        verify(field.activeFocus);
        keyClick(Qt.Key_B);
        compare(field.text, "ab");
    }
}
