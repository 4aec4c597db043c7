#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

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

public:
    static constexpr std::chrono::milliseconds streamingStartedRescroll{100};
    static constexpr std::chrono::milliseconds streamingEndedScroll{50};
    static constexpr std::chrono::milliseconds streamingIDScroll{50};

    explicit MessageListController(QObject *parent = nullptr);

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

signals:
    void viewModelChanged();
    void screenChanged();
    void networkCheckerChanged();
    void latestMessageIDsChanged();
    // Scroll the list's end into view (only sent while the chat has turns).
    void scrollToBottomRequested();

private:
    ChatMessageListModel *model() const;
    void updateLatestIDs();
    void scheduleComparison();
    void compareWatchedValues();
    void requestScroll();
    void requestScrollLater(std::chrono::milliseconds delay);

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
};
