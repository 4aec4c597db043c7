import QtQuick
import QtTest
import Lanternfox
import LanternfoxTest

TestCase {
    id: testCase
    name: "MessageBubbleView"
    when: windowShown
    visible: true
    width: 700
    height: 500

    Component {
        id: bubbleComponent
        MessageBubbleView {
            x: 10
            y: 10
            width: 600
        }
    }

    SignalSpy { id: copySpy; signalName: "copy" }

    readonly property var attachment: ({ id: "a1", publicURL: "", fileName: "report.pdf",
                                          mimeType: "application/pdf", localFileURL: undefined,
                                          fileSize: 1200, isPDF: true, hasLocalImage: false,
                                          localImage: null })
    readonly property var pasted: ({ id: "p1", title: "Pasted Text", content: "line one\nline two",
                                     characterCount: 17, wordCount: 4, lineCount: 2 })

    function init() {
        failOnWarning(/.?/);
        copySpy.clear();
        settle();
        mouseMove(testCase, testCase.width - 2, testCase.height - 2);
    }

    // The pointer acts where the items lie once the scene has settled.
    function settle() {
        compare(SettledScene.waitFor(testCase), "");
    }

    function cleanup() {
        LanguageHandler.setLanguage("en");
    }

    function makeBubble(properties) {
        const bubble = createTemporaryObject(bubbleComponent, testCase, properties);
        verify(bubble);
        copySpy.target = bubble;
        settle();
        return bubble;
    }

    function shown(bubble, name) {
        const item = findChild(bubble, name);
        return item !== null && item.visible;
    }

    // A user turn shows only the parts it has, always previews, then cards, then text; the
    // emptiness test is on the untrimmed text.
    function test_userParts_data() {
        return [
            { tag: "attachments only", attachments: [attachment], pastedTexts: [], content: "",
              row: true, cards: false, text: false },
            { tag: "text only", attachments: [], pastedTexts: [], content: "Hello there",
              row: false, cards: false, text: true },
            { tag: "spaces only", attachments: [], pastedTexts: [], content: "   ",
              row: false, cards: false, text: true },
            { tag: "everything", attachments: [attachment, attachment], pastedTexts: [pasted],
              content: "See these", row: true, cards: true, text: true },
        ];
    }
    function test_userParts(data) {
        const bubble = makeBubble({ role: "user", messageID: "u1", content: data.content,
                                    attachments: data.attachments, pastedTexts: data.pastedTexts });
        compare(shown(bubble, "attachmentRow"), data.row);
        compare(shown(bubble, "pastedCards"), data.cards);
        compare(shown(bubble, "userText"), data.text);
        if (data.text)
            compare(findChild(bubble, "userText").text, data.content);
        if (data.row && data.cards && data.text) {
            const row = findChild(bubble, "attachmentRow");
            const cards = findChild(bubble, "pastedCards");
            const text = findChild(bubble, "userText");
            verify(row.y < cards.y && cards.y < text.y);
        }
        // Against the trailing edge, never nearer than 76 to the leading one.
        const box = findChild(bubble, "userBubble");
        compare(box.x + box.width, bubble.width);
        verify(box.x >= 76);
        verify(box.height > 0);
        verify(shown(bubble, "copyButton"));
    }

    // The typed text is shown as typed: no Markdown, no rich text.
    // Contrast of two opaque colours as the accessibility guidelines measure it.
    function contrast(a, b) {
        function channel(c) { return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4); }
        function luminance(c) {
            return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
        }
        const la = luminance(a), lb = luminance(b);
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
    }

    // A PDF of a user turn is the placeholder tile in either appearance: 80 square, corners of
    // 8, filled cloudDark, the attachment glyph and "PDF" in SemiBold 10 in one colour that
    // reads on the fill (at least 3:1; the muted grey once gave 1.4:1 and looked disabled),
    // drawn fully opaque (nothing on the way up fades it as if it were disabled).
    function test_pdfTile_data() {
        return [ { tag: "light", mode: AppearanceMode.Light },
                 { tag: "dark", mode: AppearanceMode.Dark } ];
    }
    function test_pdfTile(data) {
        ColorResource.appearanceMode = data.mode;
        const bubble = makeBubble({ role: "user", messageID: "u1", content: "",
                                    attachments: [attachment], pastedTexts: [] });
        const tile = findChild(bubble, "attachmentPlaceholderTile");
        verify(tile);
        compare(tile.width, 80);
        compare(tile.height, 80);
        compare(tile.radius, 8);
        verify(Qt.colorEqual(tile.color, ColorResource.cloudDark));
        const label = findChild(tile, "attachmentPlaceholderText");
        compare(label.text, "PDF");
        verify(label.visible);
        verify(contrast(label.color, tile.color) >= 3, String(contrast(label.color, tile.color)));
        verify(Qt.colorEqual(findChild(tile, "attachmentPlaceholderIcon").color, label.color));
        compare(label.font.pixelSize, 10);
        compare(label.font.weight, Font.DemiBold);
        for (let item = label; item && item !== testCase; item = item.parent) {
            compare(item.opacity, 1, String(item));
            verify(item.enabled, String(item));
        }
        ColorResource.appearanceMode = AppearanceMode.Light;
    }

    function test_userTextIsVerbatim() {
        const bubble = makeBubble({ role: "user", messageID: "u1", content: "**bold** <b>tag</b>" });
        const text = findChild(bubble, "userText");
        compare(text.text, "**bold** <b>tag</b>");
        compare(text.textFormat, TextEdit.PlainText);
        compare(text.getText(0, text.length), "**bold** <b>tag</b>");
        verify(text.readOnly);
        verify(text.selectByMouse);
        // A long text wraps inside the bubble, which keeps its distance from the leading edge.
        bubble.content = "word ".repeat(200);
        const box = findChild(bubble, "userBubble");
        compare(box.x, 76);
        verify(text.lineCount > 1);
    }

    // "Thinking…" until the first text; the buttons only once the reply has ended.
    function test_assistantStreams() {
        const bubble = makeBubble({ role: "assistant", messageID: "a1", content: "", isStreaming: true });
        verify(shown(bubble, "thinkingRow"));
        compare(findChild(bubble, "thinkingText").text, "Thinking…");
        verify(!shown(bubble, "replyText"));
        verify(!shown(bubble, "assistantButtons"));

        bubble.content = "First **chunk**";
        verify(!shown(bubble, "thinkingRow"));
        verify(shown(bubble, "replyText"));
        verify(!shown(bubble, "assistantButtons"));

        bubble.isStreaming = false;
        verify(shown(bubble, "assistantButtons"));
        verify(shown(bubble, "copyButton"));
        verify(shown(bubble, "shareButton"));
        verify(!shown(bubble, "citationsView"));
    }

    // A reply cut off by a dropped connection, or at the length a reply may have, keeps its
    // text and says why under it.
    function test_cutOffReply() {
        const bubble = makeBubble({ role: "assistant", messageID: "a1", content: "Half a", isCutOff: true });
        verify(shown(bubble, "replyText"));
        verify(shown(bubble, "cutOffNotice"));
        compare(findChild(bubble, "cutOffNotice").text, "Connection lost. Please try again.");
        // Cut off at the length a reply may have: the line says that instead.
        bubble.isTooLong = true;
        compare(findChild(bubble, "cutOffNotice").text, "The reply was too long and was cut off here.");
        bubble.isCutOff = false;
        verify(!shown(bubble, "cutOffNotice"));
    }

    // Not streaming and empty: an empty reply and its buttons, no placeholder.
    function test_finishedEmptyReply() {
        const bubble = makeBubble({ role: "assistant", messageID: "a1", content: "" });
        verify(!shown(bubble, "thinkingRow"));
        verify(shown(bubble, "replyText"));
        verify(shown(bubble, "assistantButtons"));
    }

    // Sources under the reply only when there are any.
    function test_citations() {
        const bubble = makeBubble({ role: "assistant", messageID: "a1", content: "Answer",
                                    citations: [{ url: "https://example.com/a", title: "A" }] });
        tryVerify(() => shown(bubble, "citationsView"));
        const reply = findChild(bubble, "replyText");
        // The reply's column places what its loader has built in its next polish.
        const sources = findChild(bubble, "citationsView");
        tryVerify(() => sources.mapToItem(bubble, 0, 0).y >= reply.y + reply.height, 5000,
                  "the sources sit under the reply");
        bubble.citations = [];
        verify(!shown(bubble, "citationsView"), "sources still shown");
    }

    // Only the turns the list marks offer edit (user) and regenerate (assistant).
    function test_markedButtons_data() {
        return [
            { tag: "user, latest", role: "user", flag: true, button: "editButton", shown: true },
            { tag: "user, earlier", role: "user", flag: false, button: "editButton", shown: false },
            { tag: "answer, latest", role: "assistant", flag: true, button: "regenerateButton", shown: true },
            { tag: "answer, earlier", role: "assistant", flag: false, button: "regenerateButton", shown: false },
        ];
    }
    function test_markedButtons(data) {
        const bubble = makeBubble({ role: data.role, messageID: "m", content: "Text",
                                    showEditForLatestUser: data.role === "user" && data.flag,
                                    showRegenerateForLatestAssistant: data.role === "assistant" && data.flag });
        compare(shown(bubble, data.button), data.shown);
        verify(shown(bubble, "copyButton"));
    }

    // A whole reply that is a key of the language table shows translated; inside a longer
    // reply it does not.
    function test_replyIsLookedUpWhole() {
        const bubble = makeBubble({ role: "assistant", messageID: "a1",
                                    content: "Generation Failed. Please try again." });
        const reply = findChild(bubble, "replyText");
        compare(reply.text, "Generation Failed. Please try again.");
        LanguageHandler.setLanguage("de");
        tryCompare(reply, "text", "Erstellung fehlgeschlagen. Bitte versuche es erneut.");
        bubble.content = "Note: Generation Failed. Please try again.";
        compare(reply.text, "Note: Generation Failed. Please try again.");
    }

    // Copy shows the checkmark in the brand colour and "Copied!" in place of its icon and
    // tooltip while its confirmation is up (how long, also over a second click, is timed on a
    // manual clock in the message list's test).
    function test_copyConfirmation() {
        const bubble = makeBubble({ role: "assistant", messageID: "a1", content: "Copy me" });
        const button = findChild(bubble, "copyButton");
        const icon = findChild(button, "actionIcon");
        const checkmark = findChild(button, "actionCheckmark");
        compare(button.tooltipText, "Copy");
        verify(icon.visible);
        verify(!checkmark.visible);
        // Up for longer than any run of this test.
        button.confirmation.duration = 3600000;

        mouseClick(button);
        compare(copySpy.count, 1);
        verify(button.showConfirmation);
        compare(button.tooltipText, "Copied!");
        tryVerify(() => checkmark.opacity === 1 && !icon.visible);
        verify(Qt.colorEqual(checkmark.color, ColorResource.brandBase));
    }

    // Once its confirmation goes (here at once), the icon and the tooltip come back.
    function test_copyConfirmationGoes() {
        const bubble = makeBubble({ role: "assistant", messageID: "a1", content: "Copy me" });
        const button = findChild(bubble, "copyButton");
        button.confirmation.duration = 0;
        mouseClick(button);
        compare(copySpy.count, 1);
        tryVerify(() => !button.showConfirmation);
        compare(button.tooltipText, "Copy");
        tryVerify(() => findChild(button, "actionIcon").opacity === 1
                        && !findChild(button, "actionCheckmark").visible);
    }

    // Share, edit and regenerate confirm nothing.
    function test_otherButtonsConfirmNothing() {
        const bubble = makeBubble({ role: "assistant", messageID: "a1", content: "Text",
                                    showRegenerateForLatestAssistant: true });
        const share = findChild(bubble, "shareButton");
        const regenerate = findChild(bubble, "regenerateButton");
        const shareSpy = createTemporaryObject(spyComponent, testCase, { target: bubble, signalName: "share" });
        const regenerateSpy = createTemporaryObject(spyComponent, testCase, { target: bubble, signalName: "regenerate" });
        mouseClick(share);
        mouseClick(regenerate);
        compare(shareSpy.count, 1);
        compare(regenerateSpy.count, 1);
        verify(!share.showConfirmation);
        verify(!regenerate.showConfirmation);
        compare(share.tooltipText, "Share");
        compare(regenerate.tooltipText, "Regenerate");
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    // A card opens its sheet; the sheet's close clears the selection, so the same card opens
    // it again.
    function test_pastedCardOpensItsSheet() {
        const bubble = makeBubble({ role: "user", messageID: "u1", content: "", pastedTexts: [pasted] });
        const card = findChild(bubble, "bubblePastedCard");
        verify(card);
        compare(bubble.previewSheet, null);
        mouseClick(card);
        compare(bubble.selectedPastedAttachment.id, "p1");
        verify(bubble.previewSheet !== null);
        tryVerify(() => bubble.previewSheet.visible);
        compare(bubble.previewSheet.attachment.content, "line one\nline two");

        bubble.previewSheet.dismiss();
        compare(bubble.selectedPastedAttachment, null);
        tryCompare(bubble, "previewSheet", null);

        settle();
        mouseClick(card);
        compare(bubble.selectedPastedAttachment.id, "p1");
        tryVerify(() => bubble.previewSheet !== null && bubble.previewSheet.visible);
        bubble.previewSheet.dismiss();
        tryCompare(bubble, "previewSheet", null);
    }
}
