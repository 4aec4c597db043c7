#include "MessageListController.h"

#include "backend/NetowrkChecker.h"
#include "chat/ChatMessageListModel.h"
#include "chat/ChatScreenController.h"
#include "chat/ChatViewModel.h"
#include "core/Publish.h"
#include "platform/ShareService.h"

#include <QTimer>

#include <utility>

namespace {

std::optional<QUuid> parseID(const QString &text)
{
    const QUuid id = QUuid::fromString(text.trimmed());
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

QString idText(const std::optional<QUuid> &id)
{
    return id ? id->toString(QUuid::WithoutBraces) : QString();
}

} // namespace

MessageListController::MessageListController(QObject *parent) : QObject(parent)
{
    makeTimers(ClockTimers::system());
}

MessageListController::~MessageListController() = default;

void MessageListController::setClock(ClockTimers *clock)
{
    makeTimers(clock ? *clock : ClockTimers::system());
}

void MessageListController::makeTimers(ClockTimers &clock)
{
    m_clock = &clock;
    m_laterScrolls.clear();
    // A layout change that came while the event loop was held (building a long reply takes
    // longer than the limit) is put at the end before keeping stops: its settle timer falls
    // due after these, which ran out during the build.
    const auto stopKeeping = [this] {
        m_quietTimer->stop();
        m_limitTimer->stop();
        if (m_settleTimer && m_settleTimer->isActive()) {
            m_settleTimer->stop();
            settleAtEnd();
        }
        setKeepingToEnd(false);
    };
    m_quietTimer = clock.makeTimer(stopKeeping);
    m_limitTimer = clock.makeTimer(stopKeeping);
    m_settleTimer = clock.makeTimer([this] { settleAtEnd(); });
}

ChatMessageListModel *MessageListController::model() const
{
    return m_viewModel ? m_viewModel->messagesModel() : nullptr;
}

void MessageListController::setViewModel(ChatViewModel *viewModel)
{
    if (viewModel == m_viewModel)
        return;
    if (m_viewModel) {
        disconnect(m_viewModel, nullptr, this, nullptr);
        disconnect(m_viewModel->messagesModel(), nullptr, this, nullptr);
    }
    m_viewModel = viewModel;
    if (viewModel) {
        ChatMessageListModel *turns = viewModel->messagesModel();
        // Roles and ids change only when rows come, go or are replaced; a streamed chunk
        // (dataChanged with roles) changes neither.
        connect(turns, &QAbstractItemModel::rowsInserted, this,
                &MessageListController::updateLatestIDs);
        connect(turns, &QAbstractItemModel::rowsRemoved, this,
                &MessageListController::updateLatestIDs);
        connect(turns, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] { setReplacing(true); });
        connect(turns, &QAbstractItemModel::modelReset, this, [this] {
            m_replaced = true;
            updateLatestIDs();
            scheduleComparison(); // also when the new conversation has as many turns
        });
        connect(turns, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                    if (roles.isEmpty())
                        updateLatestIDs();
                });
        connect(turns, &ChatMessageListModel::countChanged, this,
                &MessageListController::scheduleComparison);
        connect(viewModel, &ChatViewModel::isStreamingChanged, this,
                &MessageListController::scheduleComparison);
        connect(viewModel, &ChatViewModel::streamingMessageIDChanged, this,
                &MessageListController::scheduleComparison);
        // Only later changes scroll.
        m_seenCount = turns->count();
        m_seenStreaming = viewModel->isStreaming();
        m_seenStreamingID = idText(viewModel->streamingMessageID());
    }
    updateLatestIDs();
    emit viewModelChanged();
}

void MessageListController::setScreen(ChatScreenController *screen)
{
    publish(m_screen, screen, this, &MessageListController::screenChanged);
}

void MessageListController::setNetworkChecker(NetowrkChecker *checker)
{
    publish(m_networkChecker, checker, this, &MessageListController::networkCheckerChanged);
}

QString MessageListController::latestUserMessageID() const
{
    return idText(m_latestUser);
}

QString MessageListController::latestAssistantMessageID() const
{
    return idText(m_latestAssistant);
}

void MessageListController::updateLatestIDs()
{
    std::optional<QUuid> user;
    std::optional<QUuid> assistant;
    if (ChatMessageListModel *turns = model()) {
        // From the end, stopping once both are found.
        for (int row = turns->count() - 1; row >= 0 && (!user || !assistant); --row) {
            const ChatMessage &turn = turns->at(row);
            if (turn.role == ChatMessage::MessageRole::user && !user)
                user = turn.id;
            else if (turn.role == ChatMessage::MessageRole::assistant && !assistant)
                assistant = turn.id;
        }
    }
    if (user == m_latestUser && assistant == m_latestAssistant)
        return;
    m_latestUser = user;
    m_latestAssistant = assistant;
    emit latestMessageIDsChanged();
}

// --- actions ---------------------------------------------------------------------------------

void MessageListController::copyMessage(const QString &id)
{
    ChatMessageListModel *turns = model();
    const std::optional<QUuid> parsed = parseID(id);
    if (!turns || !parsed)
        return;
    const int row = turns->indexOf(*parsed);
    if (row >= 0)
        ShareService::shared().replaceClipboardText(turns->at(row).content);
}

QString MessageListController::shareTextFor(const QString &id) const
{
    ChatMessageListModel *turns = model();
    const std::optional<QUuid> parsed = parseID(id);
    if (!turns || !parsed)
        return QString();
    const int row = turns->indexOf(*parsed);
    return row >= 0 ? turns->at(row).content : QString();
}

void MessageListController::editMessage(const QString &id)
{
    if (m_viewModel)
        m_viewModel->beginEditingUserMessage(id);
}

int MessageListController::regenerateMessage(const QString &id)
{
    if (!m_viewModel)
        return -1;
    if (m_networkChecker && !m_networkChecker->isConnected()) {
        if (m_screen)
            m_screen->setShowNoInternetAlert(true);
        return -1;
    }
    const std::optional<QUuid> parsed = parseID(id);
    ChatMessageListModel *turns = model();
    int scrollRow = -1;
    if (parsed) {
        int row = -1;
        for (int i = 0; i < turns->count() && row < 0; ++i) {
            if (turns->at(i).id == *parsed)
                row = i;
        }
        if (row > 0 && turns->at(row - 1).role == ChatMessage::MessageRole::user)
            scrollRow = row - 1;
    }
    // After the scroll has begun, as a task of its own; the session decides whether the turn
    // can be regenerated.
    QPointer<ChatViewModel> session(m_viewModel);
    QTimer::singleShot(0, this, [session, id] {
        if (session)
            session->regenerateAssistantResponse(id);
    });
    return scrollRow;
}

// --- automatic scrolling ---------------------------------------------------------------------

void MessageListController::scheduleComparison()
{
    if (m_comparisonPending)
        return;
    m_comparisonPending = true;
    QMetaObject::invokeMethod(this, &MessageListController::compareWatchedValues,
                              Qt::QueuedConnection);
}

void MessageListController::compareWatchedValues()
{
    m_comparisonPending = false;
    if (!m_viewModel)
        return;
    const int count = m_viewModel->messagesModel()->count();
    const bool streaming = m_viewModel->isStreaming();
    const QString streamingID = idText(m_viewModel->streamingMessageID());

    // A whole conversation coming in starts at its end: animating from elsewhere, or
    // building its first bubbles before going there, would build bubbles for nothing.
    const bool replaced = std::exchange(m_replaced, false);
    if (replaced && count > 0) {
        m_seenCount = count;
        m_jumped = true;
        emit jumpToEndRequested();
    } else if (count != m_seenCount) {
        m_seenCount = count;
        requestScroll();
    }
    setReplacing(false);
    if (streaming != m_seenStreaming) {
        m_seenStreaming = streaming;
        if (streaming) {
            requestScroll();
            requestScrollLater(streamingStartedRescroll);
        } else {
            requestScrollLater(streamingEndedScroll);
        }
    }
    if (streamingID != m_seenStreamingID) {
        m_seenStreamingID = streamingID;
        if (!streamingID.isEmpty())
            requestScrollLater(streamingIDScroll);
    }
}

void MessageListController::requestScroll()
{
    if (m_viewModel && m_viewModel->messagesModel()->count() > 0)
        emit scrollToBottomRequested();
}

void MessageListController::requestScrollLater(std::chrono::milliseconds delay)
{
    // Spent timers go here, not from inside their own call.
    std::erase_if(m_laterScrolls, [](const auto &timer) { return !timer->isActive(); });
    m_laterScrolls.push_back(m_clock->makeTimer([this] { requestScroll(); }));
    m_laterScrolls.back()->start(delay);
}

// --- following the end -----------------------------------------------------------------------

void MessageListController::setHasTurns(bool hasTurns)
{
    if (hasTurns == m_hasTurns)
        return;
    m_hasTurns = hasTurns;
    // An emptied list starts over: its end must be seen again before leaving it counts.
    if (!hasTurns) {
        m_endAnchorSeen = false;
        m_followingEnd = false;
    }
    emit hasTurnsChanged();
}

void MessageListController::setList(QQuickItem *list)
{
    if (list == m_list)
        return;
    m_list = list;
    noteEndPlace();
    emit listChanged();
}

void MessageListController::setEndAnchorOnScreen(bool onScreen)
{
    if (!publish(m_endAnchorOnScreen, onScreen, this,
                 &MessageListController::endAnchorOnScreenChanged))
        return;
    followIfAtEnd();
    reportEnd();
}

void MessageListController::setScrollAnimating(bool animating)
{
    if (!publish(m_scrollAnimating, animating, this,
                 &MessageListController::scrollAnimatingChanged))
        return;
    emit isScrollingChanged();
    followIfAtEnd();
    reportEnd();
}

void MessageListController::setKeepingToEnd(bool keeping)
{
    if (!publish(m_keepingToEnd, keeping, this, &MessageListController::keepingToEndChanged))
        return;
    emit isScrollingChanged();
    reportEnd();
}

void MessageListController::keepToEnd(std::chrono::milliseconds limit)
{
    m_quietTimer->start(keepToEndQuiet);
    m_limitTimer->start(limit);
    setKeepingToEnd(true);
}

void MessageListController::positionAtEnd()
{
    emit positionAtEndRequested();
    noteEndPlace();
}

void MessageListController::noteEndPlace()
{
    if (m_list) {
        m_endPlaceY = m_list->property("contentY").toReal();
        m_endPlaceEnd = contentEndOf(m_list);
    }
}

qreal MessageListController::contentEndOf(const QQuickItem *list)
{
    return list->property("originY").toReal() + list->property("contentHeight").toReal();
}

bool MessageListController::movedOffEnd() const
{
    if (!m_list)
        return true;
    // Since it was last at its end, the list moved up further than the end of its content
    // moved down. The list shifts itself a little as turns above change height, and the end
    // of a long reply grows a lot; a scroll away is the list moving on its own.
    const qreal up = m_endPlaceY - m_list->property("contentY").toReal();
    const qreal down = contentEndOf(m_list) - m_endPlaceEnd;
    return up > down;
}

void MessageListController::settleAtEnd()
{
    if (!m_keepingToEnd)
        return;
    // Moved away meanwhile by something else than the user's scroll (which stops keeping as
    // it starts): leave it there.
    if (!m_endAnchorOnScreen && movedOffEnd()) {
        stopKeepingToEnd();
        return;
    }
    positionAtEnd();
}

void MessageListController::setReplacing(bool replacing)
{
    publish(m_replacing, replacing, this, &MessageListController::replacingChanged);
}

void MessageListController::positioningStarted()
{
    m_positioning = true;
}

void MessageListController::positioningFinished()
{
    m_positioning = false;
}

void MessageListController::scrolledToEnd()
{
    m_followingEnd = true;
    noteEndPlace();
    keepToEnd(std::exchange(m_jumped, false) ? keepToEndAfterJumpLimit : keepToEndLimit);
}

namespace {

// The list's last item, when it is built.
QQuickItem *lastItemOf(QQuickItem *list)
{
    QQuickItem *last = nullptr;
    const int count = list ? list->property("count").toInt() : 0;
    if (count > 0)
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last),
                                  Q_ARG(int, count - 1));
    return last;
}

} // namespace

bool MessageListController::endIsBuilt(QQuickItem *list) const
{
    return lastItemOf(list) != nullptr;
}

qreal MessageListController::contentYAtEnd(QQuickItem *list) const
{
    if (!list)
        return 0;
    const auto real = [list](const char *name) { return list->property(name).toReal(); };
    const qreal origin = real("originY");
    const QQuickItem *last = lastItemOf(list);
    const qreal end = last ? last->y() + last->height() : origin + real("contentHeight");
    return qMax(origin - real("topMargin"), end + real("bottomMargin") - list->height());
}

void MessageListController::layoutChanged()
{
    if (m_scrollAnimating || m_userMoving)
        return;
    // A long reply builds its rows over many frames, and goes on well after the last scroll
    // to the end: a list that follows its end keeps to it at every change, however late.
    if (!m_keepingToEnd) {
        if (!m_followingEnd)
            return;
        keepToEnd(keepToEndLimit);
    }
    m_quietTimer->start(keepToEndQuiet);
    m_settleTimer->start(std::chrono::milliseconds(0));
}

void MessageListController::stopKeepingToEnd()
{
    m_followingEnd = false;
    m_quietTimer->stop();
    m_limitTimer->stop();
    setKeepingToEnd(false);
}

void MessageListController::userMovementStarted()
{
    m_userMoving = true;
    stopKeepingToEnd();
}

void MessageListController::userMovementEnded()
{
    m_userMoving = false;
    followIfAtEnd();
    reportEnd();
}

void MessageListController::followIfAtEnd()
{
    // The list's own animations decide when they arrive; the user's scroll when it ends.
    if (m_positioning || !m_endAnchorOnScreen || m_scrollAnimating || m_userMoving)
        return;
    m_followingEnd = true;
    noteEndPlace();
}

void MessageListController::reportEnd()
{
    if (m_positioning)
        return;
    if (m_endAnchorOnScreen) {
        m_endAnchorSeen = true;
        if (m_screen)
            m_screen->setIsAtBottom(true);
    } else if (m_endAnchorSeen && !m_keepingToEnd && !m_scrollAnimating) {
        if (m_followingEnd && !m_userMoving && !movedOffEnd()) {
            keepToEnd(keepToEndLimit);
            m_settleTimer->start(std::chrono::milliseconds(0));
            return;
        }
        m_followingEnd = false;
        if (m_screen)
            m_screen->setIsAtBottom(false);
    }
}
