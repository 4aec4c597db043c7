import QtQuick
import QtTest
import Lanternfox
import LanternfoxTest

TestCase {
    id: testCase
    name: "SidebarRows"
    when: windowShown
    visible: true // a TestCase is hidden by default, which keeps the pointer away
    width: 400
    height: 300

    Component {
        id: entryComponent
        SidebarRow {
            x: 8
            y: 20
            width: 216
            title: "Projects"
            leftView: Rectangle { width: 18; height: 18 }
        }
    }

    Component {
        id: hintComponent
        Rectangle { width: 40; height: 16 }
    }

    Component {
        id: recentComponent
        RecentChatRow {
            x: 8
            y: 100
            width: 216
            chat: ({ id: "A", title: "Weekend plans" })
            isPinned: false
        }
    }

    function init() {
        failOnWarning(/.?/);
        settle();
        mouseMove(testCase, 390, 290);
    }

    function background(row) {
        return findChild(row, "rowBackground").color;
    }

    // The pointer acts where the items lie once the scene has settled.
    function settle() {
        compare(SettledScene.waitFor(testCase), "");
    }

    function test_selectedRowKeepsItsFillUnderThePointer() {
        const row = createTemporaryObject(entryComponent, testCase, { isSelected: true });
        compare(row.height, 34);
        verify(Qt.colorEqual(background(row), ColorResource.brandBase));
        verify(Qt.colorEqual(findChild(row, "rowTitle").color, ColorResource.miscWhite));
        // A row below, hovered first, fades its tint out while this one is hovered: once it
        // is clear, any change of this row's fill would have run its course as well.
        const other = createTemporaryObject(entryComponent, testCase, { y: 100 });
        settle();
        mouseMove(other, 100, 17);
        verify(other.isHovered);
        tryVerify(() => background(other).a > 0);
        mouseMove(row, 100, 17);
        verify(row.isHovered);
        verify(!other.isHovered);
        tryVerify(() => background(other).a === 0);
        verify(Qt.colorEqual(background(row), ColorResource.brandBase));
    }

    function test_hoverTintAndTrailingOpacity() {
        const row = createTemporaryObject(entryComponent, testCase,
                                          { rightView: hintComponent.createObject(testCase) });
        settle();
        const trailing = findChild(row, "rowTrailing");
        compare(trailing.opacity, 0.6);
        compare(background(row).a, 0);
        verify(Qt.colorEqual(findChild(row, "rowTitle").color, ColorResource.slateLight));
        // The empty right part of the row answers the pointer too.
        mouseMove(row, 150, 17);
        verify(row.isHovered);
        tryCompare(trailing, "opacity", 1);
        tryVerify(() => Math.abs(background(row).a - 0.08 * ColorResource.slateLight.a) < 0.01);
        mouseMove(testCase, 390, 290);
        tryCompare(trailing, "opacity", 0.6);
        row.isSelected = true;
        tryCompare(trailing, "opacity", 1);
    }

    function test_rowWithoutTrailingView() {
        const row = createTemporaryObject(entryComponent, testCase);
        const trailing = findChild(row, "rowTrailing");
        compare(trailing.children.length, 0);
        compare(trailing.width, 0);
        // The title runs to the row's trailing inset.
        const title = findChild(row, "rowTitle");
        compare(title.x + title.width, row.width - 8);
    }

    function test_longTitleShrinksThenIsCut() {
        const row = createTemporaryObject(entryComponent, testCase);
        const title = findChild(row, "rowTitle");
        compare(title.fontInfo.pixelSize, 14);
        verify(!title.truncated);

        row.title = "Image Generation Gallery Library";
        verify(title.fontInfo.pixelSize < 14);
        verify(title.fontInfo.pixelSize >= 7);
        verify(!title.truncated);

        row.title = "Image Generation Gallery Library With Every Style And Reference";
        compare(title.fontInfo.pixelSize, 7);
        verify(title.truncated);
        compare(title.lineCount, 1);
    }

    function test_recentRowPinSlot() {
        const unpinned = createTemporaryObject(recentComponent, testCase);
        const pinned = createTemporaryObject(recentComponent, testCase, { y: 140, isPinned: true });
        compare(unpinned.height, 30);
        verify(!findChild(unpinned, "pinMark").visible);
        verify(findChild(pinned, "pinMark").visible);
        compare(findChild(unpinned, "chatTitle").x, findChild(pinned, "chatTitle").x);
        compare(findChild(pinned, "chatTitle").x, 8 + 16 + 6);
    }

    function test_recentRowTitles() {
        const row = createTemporaryObject(recentComponent, testCase);
        const title = findChild(row, "chatTitle");
        // Shown as stored: no lookup, no placeholder.
        row.chat = { id: "B", title: "" };
        compare(title.text, "");
        row.chat = { id: "C", title: "Settings" };
        compare(title.text, "Settings");
        row.chat = { id: "D", title: "A very long chat title that goes on and on past the sidebar" };
        verify(title.truncated);
        compare(title.lineCount, 1);

        settle();
        mouseMove(row, 200, 15);
        verify(row.isHovered);
        tryVerify(() => background(row).a > 0);
    }
}
