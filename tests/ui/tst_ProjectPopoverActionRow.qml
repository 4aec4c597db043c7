import QtQuick
import QtTest
import Lanternfox
import LanternfoxTest

TestCase {
    id: testCase
    name: "ProjectPopoverActionRow"
    when: windowShown
    visible: true // a TestCase is hidden by default, which keeps the pointer away
    width: 400
    height: 300

    Component {
        id: rowComponent
        ProjectPopoverActionRow {
            x: 20
            y: 20
            width: 220
            title: "Rename"
            icon: "pen"
        }
    }

    SignalSpy { id: actionSpy; signalName: "action" }

    function init() {
        failOnWarning(/.?/);
        actionSpy.clear();
        settle();
        mouseMove(testCase, 390, 290);
    }

    function makeRow(properties) {
        const row = createTemporaryObject(rowComponent, testCase, properties || {});
        actionSpy.target = row;
        settle();
        return row;
    }

    function background(row) {
        return findChild(row, "rowBackground").color;
    }

    // The pointer acts where the items lie once the scene has settled.
    function settle() {
        compare(SettledScene.waitFor(testCase), "");
    }

    function test_hoverHighlight() {
        const row = makeRow();
        compare(row.height, 38);
        compare(background(row).a, 0);
        verify(Qt.colorEqual(findChild(row, "rowIcon").color, ColorResource.slateLight));
        verify(Qt.colorEqual(findChild(row, "rowTitle").color, ColorResource.slateLight));

        mouseMove(row, row.width - 5, 19); // far right of the title
        verify(row.isHovered);
        tryVerify(() => Qt.colorEqual(background(row), ColorResource.ivoryDark));

        mouseMove(testCase, 390, 290);
        verify(!row.isHovered);
        tryVerify(() => background(row).a === 0);
    }

    function test_destructiveRow() {
        const row = makeRow({ title: "Delete", icon: "trash-can", destructive: true });
        // The error colour also when the pointer is elsewhere.
        verify(Qt.colorEqual(findChild(row, "rowIcon").color, ColorResource.miscError));
        verify(Qt.colorEqual(findChild(row, "rowTitle").color, ColorResource.miscError));
        compare(background(row).a, 0);

        mouseMove(row, 30, 19);
        const expected = ColorResource.withOpacity(ColorResource.miscError, 0.2);
        tryVerify(() => Qt.colorEqual(background(row), expected));
        verify(!Qt.colorEqual(background(row), ColorResource.ivoryDark));
        verify(Qt.colorEqual(findChild(row, "rowTitle").color, ColorResource.miscError));
    }

    function test_clickAnywhereRunsTheActionOnce() {
        const row = makeRow();
        mouseClick(row, row.width - 4, 19); // empty space right of the title
        compare(actionSpy.count, 1);
        mouseClick(findChild(row, "rowIcon"));
        compare(actionSpy.count, 2);
    }

    function test_longTitlesKeepTheRowHeight() {
        const row = makeRow({ title: "Export as a very long format name that does not fit at all" });
        compare(row.height, 38);
        const title = findChild(row, "rowTitle");
        verify(title.x + title.width <= row.width - 8);
        compare(title.lineCount, 1);
        verify(title.truncated);
        // A popover sizes itself to its widest entry.
        verify(row.implicitWidth > row.width);
    }

    function test_paletteSwitchRecolours() {
        const row = makeRow({ destructive: true });
        const before = String(findChild(row, "rowTitle").color); // a copy, not a live reference
        ColorResource.appearanceMode = ColorResource.dark ? AppearanceMode.Light : AppearanceMode.Dark;
        verify(!Qt.colorEqual(findChild(row, "rowTitle").color, before));
        verify(Qt.colorEqual(findChild(row, "rowTitle").color, ColorResource.miscError));
        ColorResource.appearanceMode = AppearanceMode.Dark;
    }
}
