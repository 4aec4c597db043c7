#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ClockTimers.h"

class ChatMessageListModel;
class ChatScreenController;
class ChatViewModel;
class NetowrkChecker;

// The rules of the chat screen's message list: which turns offer edit and regenerate, what
// the copy, share, edit and regenerate buttons of a turn do, and when the list scrolls to its
// end. MessageListView.qml makes one beside its ListView. Main thread only.
//
// Automatic scrolling follows the session: the number of turns changing scrolls at once;
// a reply starting scrolls at once and again 0.1 s later; a reply ending scrolls 0.05 s
// later, and so does a new reply's id being set. Values are compared once per event-loop
// turn, like a view update, so a turn removed and one put in its place is no change. Only
// changes after the session was given count; delayed scrolls are never cancelled.
//
// Following the end: the view reports where the end anchor is and what its own scrolls do;
// the controller decides. The list follows its end from when a scroll of its own arrives
// there, or the anchor comes on screen, until the user scrolls (or a turn is scrolled to the
// top) or the anchor leaves as the list moves: the end growing away from a list that stayed
// where it was is not leaving it. While it follows, every change of the layout keeps it
// at the end, however long the last bubbles take to build. Keeping to the end (what
// isScrolling tells) runs from such a change until the content has been still for 0.3 s, or
// for at most 1 s at a time (10 s after a jump). The screen's isAtBottom follows the anchor
// coming and going, except that it does not go while the list takes itself to the end or
// follows it, nor before the anchor has been on screen since the list last had turns; what
// the view passes while it positions itself to measure a scroll does not count.
class MessageListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    // Raises its offline alert when a regeneration is asked for offline.
    Q_PROPERTY(ChatScreenController *screen READ screen WRITE setScreen NOTIFY screenChanged)
    // The reachability monitor; without one the network counts as reachable.
    Q_PROPERTY(NetowrkChecker *networkChecker READ networkChecker WRITE setNetworkChecker NOTIFY
                   networkCheckerChanged)
    // Ids (without braces) of the last user turn and the last assistant turn; "" when none.
    Q_PROPERTY(QString latestUserMessageID READ latestUserMessageID NOTIFY latestMessageIDsChanged)
    Q_PROPERTY(QString latestAssistantMessageID READ latestAssistantMessageID NOTIFY
                   latestMessageIDsChanged)
    // From the view: the list has turns; its end anchor is on screen; its scroll animation
    // runs.
    Q_PROPERTY(bool hasTurns READ hasTurns WRITE setHasTurns NOTIFY hasTurnsChanged)
    Q_PROPERTY(bool endAnchorOnScreen READ endAnchorOnScreen WRITE setEndAnchorOnScreen NOTIFY
                   endAnchorOnScreenChanged)
    Q_PROPERTY(bool scrollAnimating READ scrollAnimating WRITE setScrollAnimating NOTIFY
                   scrollAnimatingChanged)
    // The list itself (a Flickable): how far it and its content's end moved tells the list
    // leaving its end from the end growing away from it. Without one, the anchor leaving is
    // always leaving.
    Q_PROPERTY(QQuickItem *list READ list WRITE setList NOTIFY listChanged)
    // The list keeps itself at its end (after a scroll there).
    Q_PROPERTY(bool keepingToEnd READ keepingToEnd NOTIFY keepingToEndChanged)
    // A scroll of the list's own is under way: animating or keeping to the end.
    Q_PROPERTY(bool isScrolling READ isScrolling NOTIFY isScrollingChanged)
    // Another conversation is coming in: its bubbles stand in at an estimated height, without
    // building their content, until the list has been put at its end.
    Q_PROPERTY(bool replacing READ replacing NOTIFY replacingChanged)

public:
    static constexpr std::chrono::milliseconds streamingStartedRescroll{100};
    static constexpr std::chrono::milliseconds streamingEndedScroll{50};
    static constexpr std::chrono::milliseconds streamingIDScroll{50};
    static constexpr std::chrono::milliseconds keepToEndQuiet{300};
    static constexpr std::chrono::milliseconds keepToEndLimit{1000};
    // After another conversation came in: its replies build over several frames, a long one
    // for longer than keepToEndLimit.
    static constexpr std::chrono::milliseconds keepToEndAfterJumpLimit{10000};

    explicit MessageListController(QObject *parent = nullptr);
    ~MessageListController() override;

    // The timers of following the end; the system's unless set (it must outlive this).
    void setClock(ClockTimers *clock);

    ChatViewModel *viewModel() const { return m_viewModel; }
    void setViewModel(ChatViewModel *viewModel);
    ChatScreenController *screen() const { return m_screen; }
    void setScreen(ChatScreenController *screen);
    NetowrkChecker *networkChecker() const { return m_networkChecker; }
    void setNetworkChecker(NetowrkChecker *checker);

    std::optional<QUuid> latestUserID() const { return m_latestUser; }
    std::optional<QUuid> latestAssistantID() const { return m_latestAssistant; }
    QString latestUserMessageID() const;
    QString latestAssistantMessageID() const;

    // Empties the clipboard and puts the turn's text on it (attachments and pasted texts
    // stay behind). An empty text leaves an empty clipboard.
    Q_INVOKABLE void copyMessage(const QString &id);
    // What sharing the turn passes on: its text as stored; "" means nothing is shared.
    Q_INVOKABLE QString shareTextFor(const QString &id) const;
    // Loads the user turn into the composer for editing.
    Q_INVOKABLE void editMessage(const QString &id);
    // Offline: raises the screen's offline alert and returns -1. Otherwise regenerates the
    // answer on the next event-loop turn and returns the row of the user turn just above it,
    // to be scrolled to the top, or -1 when there is none.
    Q_INVOKABLE int regenerateMessage(const QString &id);

    // --- following the end ---------------------------------------------------------------
    bool hasTurns() const { return m_hasTurns; }
    void setHasTurns(bool hasTurns);
    bool endAnchorOnScreen() const { return m_endAnchorOnScreen; }
    void setEndAnchorOnScreen(bool onScreen);
    bool scrollAnimating() const { return m_scrollAnimating; }
    void setScrollAnimating(bool animating);
    QQuickItem *list() const { return m_list; }
    void setList(QQuickItem *list);
    bool keepingToEnd() const { return m_keepingToEnd; }
    bool isScrolling() const { return m_scrollAnimating || m_keepingToEnd; }
    bool replacing() const { return m_replacing; }
    // The view moves itself to find where a scroll ends, and back; what it reports meanwhile
    // does not count.
    Q_INVOKABLE void positioningStarted();
    Q_INVOKABLE void positioningFinished();
    // A scroll to the end arrived there: keep to the end for a while.
    Q_INVOKABLE void scrolledToEnd();
    // Where a list (a ListView with margins) is at its end, the bottom margin shown: measured
    // from its last item when it is built. In a long chat the list's origin and length are
    // estimates that lag a change of a turn's height; a position taken from them alone sends
    // the list elsewhere for a frame, building turns there only to drop them.
    Q_INVOKABLE qreal contentYAtEnd(QQuickItem *list) const;
    // Whether the list's last item is built (and so where its end is known).
    Q_INVOKABLE bool endIsBuilt(QQuickItem *list) const;
    // The content's height or origin, or the list's height, changed.
    Q_INVOKABLE void layoutChanged();
    // A turn is being scrolled to the top: stop keeping to the end and following it.
    Q_INVOKABLE void stopKeepingToEnd();
    // The user drags, flicks or turns the wheel: nothing moves the list meanwhile; it follows
    // the end again if it is still there when the movement ends.
    Q_INVOKABLE void userMovementStarted();
    Q_INVOKABLE void userMovementEnded();

signals:
    void viewModelChanged();
    void screenChanged();
    void networkCheckerChanged();
    void latestMessageIDsChanged();
    // Scroll the list's end into view (only sent while the chat has turns).
    void scrollToBottomRequested();
    // Put the list at its end now, without animation (keeping to the end).
    void positionAtEndRequested();
    // Another conversation replaced the list's: show its end at once, as the first thing
    // drawn, then keep to it while its last bubbles settle.
    void jumpToEndRequested();
    void hasTurnsChanged();
    void endAnchorOnScreenChanged();
    void scrollAnimatingChanged();
    void keepingToEndChanged();
    void listChanged();
    void isScrollingChanged();
    void replacingChanged();

private:
    ChatMessageListModel *model() const;
    void updateLatestIDs();
    void scheduleComparison();
    void compareWatchedValues();
    void requestScroll();
    void requestScrollLater(std::chrono::milliseconds delay);
    void makeTimers(ClockTimers &clock);
    void setKeepingToEnd(bool keeping);
    void keepToEnd(std::chrono::milliseconds limit);
    void positionAtEnd();
    void settleAtEnd();
    void followIfAtEnd();
    void noteEndPlace();
    bool movedOffEnd() const;
    static qreal contentEndOf(const QQuickItem *list);
    void setReplacing(bool replacing);
    void reportEnd();

    QPointer<ChatViewModel> m_viewModel;
    QPointer<ChatScreenController> m_screen;
    QPointer<NetowrkChecker> m_networkChecker;
    std::optional<QUuid> m_latestUser;
    std::optional<QUuid> m_latestAssistant;

    // Values as last compared.
    int m_seenCount = 0;
    bool m_seenStreaming = false;
    QString m_seenStreamingID;
    bool m_comparisonPending = false;
    bool m_replaced = false;
    bool m_jumped = false; // the next arrival at the end is the jump's
    bool m_replacing = false;

    bool m_hasTurns = false;
    bool m_endAnchorOnScreen = false;
    bool m_endAnchorSeen = false;
    bool m_scrollAnimating = false;
    bool m_positioning = false;
    bool m_keepingToEnd = false;
    // The list stays at its end as its content changes, until it is scrolled away.
    bool m_followingEnd = false;
    bool m_userMoving = false;
    QPointer<QQuickItem> m_list;
    // Where the list was scrolled to, and where its content ended, when last at its end.
    qreal m_endPlaceY = 0;
    qreal m_endPlaceEnd = 0;
    // Keeping to the end stops after quiet content or the limit; settling positions the
    // list once per event-loop turn however many changes came in it.
    std::unique_ptr<ClockTimers::Timer> m_quietTimer;
    std::unique_ptr<ClockTimers::Timer> m_limitTimer;
    std::unique_ptr<ClockTimers::Timer> m_settleTimer;
    // The delayed scrolls still to come, each its own wait.
    ClockTimers *m_clock = nullptr;
    std::vector<std::unique_ptr<ClockTimers::Timer>> m_laterScrolls;
};
