pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Lanternfox

// The conversation: one bubble per turn, oldest first, then the end anchor. Only the turns
// near the visible area have bubbles. The list follows the session to its end as a reply
// starts and ends, stays at it while the last bubbles grow, and offers a button back to the
// end once the end has been seen and scrolled away from; MessageListController decides all
// of that from what the list reports.
Item {
    id: list
    objectName: "messageListView"

    property ChatViewModel viewModel
    property ChatScreenController screen
    // The reachability monitor; without one the network counts as reachable.
    property NetowrkChecker networkChecker: MainViewModel.networkChecker
    readonly property alias controller: rules
    readonly property alias listView: turns

    // The 1-point end anchor lies 28 below the last bubble and 28 above the end of the list's
    // bottom margin. Exact while the last bubble is built, which it is whenever it is near.
    readonly property real endAnchorY: turns.originY + turns.contentHeight + 28
    readonly property bool endAnchorOnScreen: turns.count > 0
                                              && list.endAnchorY + 1 > turns.contentY
                                              && list.endAnchorY < turns.contentY + turns.height
    // A scroll of the list's own is under way (tests wait for it to settle).
    readonly property bool isScrolling: rules.isScrolling

    // The list's own positionViewAtEnd() stops at the last bubble; the end is below the
    // bottom margin.
    function positionAtEnd() {
        // Going there first only to find the end: a list that follows a growing reply is put
        // at its end at every frame, and the list's own positioning lays every turn out again.
        if (!rules.endIsBuilt(turns))
            turns.positionViewAtEnd();
        turns.contentY = rules.contentYAtEnd(turns);
    }

    function scrollToBottom() {
        if (turns.count === 0)
            return;
        // Where a scroll ends is read from the last turn when it is built; else it is found
        // by going there first. That visit does not count, and in a long chat it builds the
        // turns there and back again.
        rules.positioningStarted();
        const from = turns.contentY;
        if (rules.endIsBuilt(turns)) {
            list.animateScroll(from, rules.contentYAtEnd(turns), true);
            return;
        }
        list.positionAtEnd();
        list.animateScroll(from, turns.contentY, true);
    }

    function jumpToEnd() {
        scrollAnimation.stop();
        rules.positioningStarted();
        list.positionAtEnd();
        rules.positioningFinished();
        rules.scrolledToEnd();
    }

    function scrollTurnToTop(row) {
        if (row < 0 || row >= turns.count)
            return;
        rules.stopKeepingToEnd();
        rules.positioningStarted();
        const from = turns.contentY;
        turns.positionViewAtIndex(row, ListView.Beginning);
        list.animateScroll(from, turns.contentY, false);
    }

    function animateScroll(from, to, toEnd) {
        scrollAnimation.stop();
        // A long way is cut to its last screen: passing every turn would build them all.
        let start = from;
        if (Math.abs(to - start) > 2 * turns.height)
            start = to > start ? to - turns.height : to + turns.height;
        turns.contentY = start;
        scrollAnimation.from = start;
        scrollAnimation.to = to;
        scrollAnimation.toEnd = toEnd;
        scrollAnimation.start();
        rules.positioningFinished();
    }

    function shareTurn(bubble) {
        const text = rules.shareTextFor(bubble.messageID);
        if (text.length === 0 || !list.screen)
            return;
        const anchor = bubble.shareButton;
        let at = anchor ? anchor.mapToItem(list, 0, anchor.height + 4)
                        : Qt.point((list.width - 196) / 2, list.height / 2);
        // Above the button when the list has no room for it below.
        if (anchor && at.y + replyShareMenu.implicitHeight > list.height - 8)
            at = anchor.mapToItem(list, 0, -4 - replyShareMenu.implicitHeight);
        replyShareMenu.text = text;
        replyShareMenu.x = at.x;
        replyShareMenu.y = at.y;
        replyShareMenu.open();
    }

    function regenerateTurn(messageID) {
        const row = rules.regenerateMessage(messageID);
        if (row >= 0)
            list.scrollTurnToTop(row);
    }

    MessageListController {
        id: rules
        viewModel: list.viewModel
        screen: list.screen
        networkChecker: list.networkChecker
        hasTurns: turns.count > 0
        endAnchorOnScreen: list.endAnchorOnScreen
        scrollAnimating: scrollAnimation.running
        list: turns
        onScrollToBottomRequested: list.scrollToBottom()
        onPositionAtEndRequested: list.positionAtEnd()
        onJumpToEndRequested: list.jumpToEnd()
    }

    ListView {
        id: turns
        objectName: "messageList"
        anchors.fill: parent
        clip: true
        spacing: 28
        // About a screen's worth beyond each edge, so short scrolls find their bubbles built.
        cacheBuffer: 600
        boundsBehavior: Flickable.StopAtBounds
        // 28 above the first bubble; 28 below the last one, the anchor, and 28 more.
        topMargin: 28
        bottomMargin: 57
        model: list.viewModel ? list.viewModel.messages : null

        delegate: Item {
            id: entry

            // The role "id" can only come through the model object; the bubble reads the
            // text from the list itself, outside the script engine.
            required property var model
            required property string role
            required property bool isStreaming
            required property bool isCutOff
            required property bool isTooLong
            required property var attachments
            required property var pastedTexts
            required property var citations

            width: turns.width
            height: bubble.height

            MessageBubbleView {
                id: bubble
                objectName: "messageBubble"
                x: 24
                width: entry.width - 48
                messageID: entry.model.id
                messages: list.viewModel ? list.viewModel.messages : null
                role: entry.role
                isStreaming: entry.isStreaming
                isCutOff: entry.isCutOff
                isTooLong: entry.isTooLong
                attachments: entry.attachments
                pastedTexts: entry.pastedTexts
                citations: entry.citations
                deferred: rules.replacing
                showEditForLatestUser: bubble.role === "user"
                                       && bubble.messageID === rules.latestUserMessageID
                showRegenerateForLatestAssistant: bubble.role === "assistant"
                                                  && bubble.messageID === rules.latestAssistantMessageID
                onCopy: rules.copyMessage(bubble.messageID)
                onShare: list.shareTurn(bubble)
                onEdit: rules.editMessage(bubble.messageID)
                onRegenerate: list.regenerateTurn(bubble.messageID)
            }
        }

        NumberAnimation {
            id: scrollAnimation
            property bool toEnd: false
            target: turns
            property: "contentY"
            duration: 200
            easing.type: Easing.OutQuad
            // Bubbles found on the way may have changed the end; settle on the real one.
            onFinished: {
                if (scrollAnimation.toEnd) {
                    list.positionAtEnd();
                    rules.scrolledToEnd();
                }
            }
        }

        onContentHeightChanged: rules.layoutChanged()
        onOriginYChanged: rules.layoutChanged()
        onHeightChanged: rules.layoutChanged()
        onMovementStarted: rules.userMovementStarted()
        onMovementEnded: rules.userMovementEnded()
    }

    Item {
        id: jumpButton
        objectName: "jumpToBottomButton"

        readonly property bool shown: list.screen !== null && !list.screen.isAtBottom

        anchors.horizontalCenter: parent.horizontalCenter
        width: 32
        height: 32
        // Slides in from the bottom edge and fades.
        y: jumpButton.shown ? list.height - 32 - 8 : list.height
        opacity: jumpButton.shown ? 1 : 0
        visible: jumpButton.opacity > 0
        Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

        // The circle's shadow: black at 0.18, 2 down, drawn once per size (a canvas blurs it
        // on the processor each time it paints, a frame's worth of work).
        SoftShadowItem {
            objectName: "jumpToBottomShadow"
            x: -margin
            y: -margin
            width: 32 + 2 * margin
            height: 32 + 2 * margin
            margin: 16
            radius: 16
            blur: 12
            offsetY: 2
            color: Qt.rgba(0, 0, 0, 0.18)
        }

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: ColorResource.ivoryMedium
        }

        AppIcon {
            anchors.centerIn: parent
            width: 12
            height: 12
            name: "arrow.down"
            color: ColorResource.slateLight
        }

        TapHandler {
            onTapped: list.scrollToBottom()
        }
    }

    ChatShareMenu {
        id: replyShareMenu
        screen: list.screen
        wholeChat: false
        menuName: "replyShareMenu"
        actionNamePrefix: "replyShare"
        margins: 8
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    }
}
