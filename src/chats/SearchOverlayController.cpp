/*
 * Feeds the search palette from the stored chat summaries and carries out its two actions. Both
 * actions check the interaction lock, then ask the palette to close, and only then turn to the
 * main view model.
 */
#include "SearchOverlayController.h"

#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"

SearchOverlayController::SearchOverlayController(QObject *parent)
    : QObject(parent), m_main(&MainViewModel::shared()), m_chats(new ChatListModel(false, this))
{
    connect(m_chats, &ChatListModel::listChanged, this, &SearchOverlayController::contentChanged);
}

MainViewModel &SearchOverlayController::main() const
{
    return m_main ? *m_main : MainViewModel::shared();
}

QString SearchOverlayController::content() const
{
    if (m_chats->sourceCount() == 0)
        return QStringLiteral("noChats");
    // No rows with an empty search text still counts as "results"; "emptySearch" needs a typed
    // text that matched nothing.
    if (m_chats->chatCount() > 0 || m_chats->searchText().isEmpty())
        return QStringLiteral("results");
    return QStringLiteral("emptySearch");
}

void SearchOverlayController::appear()
{
    m_chats->setChats(ChatDataService::shared().loadChatSummaries());
}

void SearchOverlayController::openChat(const QString &id)
{
    MainViewModel &mainModel = main();
    if (mainModel.isChatInteractionLocked())
        return;
    const QUuid parsed = QUuid::fromString(id);
    // Closing may delete this object; only locals are used after it.
    const std::optional<RecentChat> chat =
        parsed.isNull() ? std::nullopt : ChatDataService::shared().loadSession(parsed);
    emit closeRequested();
    if (chat)
        mainModel.openChat(*chat);
}

void SearchOverlayController::createNewChat()
{
    // Taken before closeRequested, since main() reads a member and this object may be gone
    // afterwards.
    MainViewModel &mainModel = main();
    if (mainModel.isChatInteractionLocked())
        return;
    emit closeRequested();
    mainModel.newChat();
}
