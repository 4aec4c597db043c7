/*
 * Turns the application state into the values the main window binds to, and turns taps, shortcuts
 * and overlay callbacks into writes on that state. Control runs in a circle: a callback writes to
 * the state, the state's change signal arrives at a connection made in connectSources, and this
 * object sends its own signal so that QML reads the getter again. The static functions hold the
 * screen and selection rules apart from any instance. Navigation and chat opening first check the
 * interaction lock.
 */
#include "RootViewModel.h"

#include "core/Publish.h"
#include "core/RecentChat.h"
#include "core/SharedSlot.h"
#include "platform/NotificationCenter.h"
#include "shell/MainViewModel.h"

#include <QJSEngine>
#include <QUuid>

namespace {

using Slot = RootViewModel *;

} // namespace

RootViewModel &RootViewModel::shared()
{
    return *sharedSlot<Slot>([] {
        return new RootViewModel(&MainViewModel::shared(), &NotificationCenter::defaultCenter());
    });
}

RootViewModel *RootViewModel::create(QQmlEngine *, QJSEngine *)
{
    RootViewModel *instance = &shared();
    // Without this the QML engine could take ownership and delete an object that C++ code also
    // reaches through shared().
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void RootViewModel::setSharedForTesting(RootViewModel *instance)
{
    sharedSlot<Slot>() = instance;
}

RootViewModel::RootViewModel(MainViewModel *mainViewModel, NotificationCenter *notifications,
                             QObject *parent)
    : QObject(parent), m_main(mainViewModel), m_notifications(notifications)
{
    // The getters and actions use m_main without a null check, so the state object must outlive
    // this one. m_notifications may be null and is tested before use.
    Q_ASSERT(m_main);
    connectSources();
}

RootViewModel::~RootViewModel()
{
    // Clears the slot only when it holds this object, so shared() never returns a destroyed
    // instance and destroying some other instance leaves the slot alone.
    if (sharedSlot<Slot>() == this)
        sharedSlot<Slot>() = nullptr;
}

void RootViewModel::connectSources()
{
    MainViewModel *main = m_main.data();
    // Read before connecting, so the first change is measured against the screen in use and not
    // the ChatScreen default.
    m_lastScreenView = screenView();
    connect(main, &MainViewModel::currentScreenChanged, this, [this] {
        const ScreenView view = screenView();
        publish(m_lastScreenView, view, this, &RootViewModel::screenViewChanged);
    });
    // The screen and the palette both feed the selection, so each of their signals also announces
    // selectedEntriesChanged.
    connect(main, &MainViewModel::currentScreenChanged, this,
            &RootViewModel::selectedEntriesChanged);
    connect(main, &MainViewModel::showSearchOverlayChanged, this, [this] {
        // A writer other than this object shows or hides the palette at once.
        if (!m_writingSearchOverlay)
            setSearchOverlayAnimated(false);
        emit searchOverlayShownChanged();
        emit selectedEntriesChanged();
    });
    connect(main, &MainViewModel::showOnboardingOnLaunchChanged, this,
            &RootViewModel::showsWelcomeChanged);
    connect(main->preferences(), &Preferences::hasAcknowledgedOnboardingChanged, this,
            &RootViewModel::showsWelcomeChanged);
    connect(main, &MainViewModel::isrequiredUpdateChanged, this,
            &RootViewModel::showsUpdateDialogChanged);
    // Copies a milestone only when there is one. After 50 is raised and cleared, showsMilestone is
    // false while milestoneShown stays 50.
    const auto keepMilestone = [this] {
        const std::optional<int> milestone = m_main->milestoneToShow();
        if (milestone)
            publish(m_milestoneShown, *milestone, this, &RootViewModel::milestoneShownChanged);
    };
    // Picks up a milestone raised before this object existed, for which no signal will come.
    keepMilestone();
    // Connected before showsMilestoneChanged because Qt runs slots in connection order: the number
    // is up to date when the card is told to appear.
    connect(main, &MainViewModel::milestoneToShowChanged, this, keepMilestone);
    connect(main, &MainViewModel::milestoneToShowChanged, this,
            &RootViewModel::showsMilestoneChanged);
    connect(main, &MainViewModel::recentChatsChanged, this, &RootViewModel::recentRowsChanged);
    connect(main, &MainViewModel::pinnedChatIDsChanged, this, &RootViewModel::recentRowsChanged);
}

RootViewModel::ScreenView RootViewModel::screenViewFor(AppScreen::Value screen)
{
    switch (screen) {
    case AppScreen::NewChat:
        return ChatScreen;
    case AppScreen::Search:
    case AppScreen::Chats:
        return ChatsScreen;
    case AppScreen::Projects:
        return ProjectsScreen;
    case AppScreen::DudavaControls:
        return DudavaControlsScreen;
    case AppScreen::ImageGeneration:
        return ImageGenerationScreen;
    case AppScreen::Artifacts:
        return ArtifactsScreen;
    case AppScreen::Settings:
        return SettingsScreen;
    }
    // Reached only by a value that matches no case.
    return ChatScreen;
}

// Screens that share a view also share an answer here (Search and Chats both give true), which
// lets showsAdvertBanner use screenViewChanged as its signal.
bool RootViewModel::hasAdvertBanner(AppScreen::Value screen)
{
    switch (screen) {
    case AppScreen::NewChat:
    case AppScreen::Search:
    case AppScreen::Projects:
    case AppScreen::Chats:
        return true;
    case AppScreen::DudavaControls:
    case AppScreen::ImageGeneration:
    case AppScreen::Artifacts:
    case AppScreen::Settings:
        return false;
    }
    return false;
}

// New Chat and How to Use are actions, so they are never shown selected. Search follows the
// palette and not the screen, so it can be selected together with a screen's entry.
bool RootViewModel::isEntrySelected(SidebarEntry entry, AppScreen::Value screen, bool searchShown)
{
    switch (entry) {
    case NewChatEntry:
    case HowToUseEntry:
        return false;
    case SearchEntry:
        return searchShown;
    case ProjectsEntry:
        return screen == AppScreen::Projects;
    case ChatsEntry:
        return screen == AppScreen::Chats;
    case ImageGenerationEntry:
        return screen == AppScreen::ImageGeneration;
    case ArtifactsEntry:
        return screen == AppScreen::Artifacts;
    case SettingsEntry:
        return screen == AppScreen::Settings;
    }
    return false;
}

RootViewModel::ScreenView RootViewModel::screenView() const
{
    return screenViewFor(m_main->currentScreen());
}

bool RootViewModel::showsAdvertBanner() const
{
    return hasAdvertBanner(m_main->currentScreen());
}

bool RootViewModel::searchOverlayShown() const
{
    return m_main->showSearchOverlay();
}

bool RootViewModel::showsWelcome() const
{
    return m_main->showOnboardingOnLaunch() && !m_main->preferences()->hasAcknowledgedOnboarding();
}

bool RootViewModel::showsUpdateDialog() const
{
    return m_updateUnderWay || m_main->isrequiredUpdate();
}

void RootViewModel::setUpdateUnderWay(bool underWay)
{
    if (m_updateUnderWay == underWay)
        return;
    m_updateUnderWay = underWay;
    emit showsUpdateDialogChanged();
}

bool RootViewModel::isSelected(SidebarEntry entry) const
{
    return isEntrySelected(entry, m_main->currentScreen(), m_main->showSearchOverlay());
}

int RootViewModel::selectedEntryMask() const
{
    int mask = 0;
    for (SidebarEntry entry :
         {NewChatEntry, SearchEntry, ProjectsEntry, ChatsEntry, ImageGenerationEntry,
          ArtifactsEntry, HowToUseEntry, SettingsEntry}) {
        // With the Projects screen open under the search palette, bits 1 and 2 are set and the
        // mask is 6.
        if (isSelected(entry))
            mask |= 1 << entry;
    }
    return mask;
}

// Shared by recentRows and openRecent, so only a chat that has a sidebar row can be opened by id.
// A shorter list is returned whole.
QList<RecentChat> RootViewModel::recentChatsShown() const
{
    return m_main->chatLists()->recentChats().mid(0, sidebarRecentsLimit);
}

QVariantList RootViewModel::recentRows() const
{
    QVariantList rows;
    const QSet<QUuid> &pinned = m_main->chatLists()->pinnedChatIDs();
    for (const RecentChat &chat : recentChatsShown()) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), chat.id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("title"), chat.title},
            {QStringLiteral("isPinned"), pinned.contains(chat.id)},
        });
    }
    return rows;
}

bool RootViewModel::locked() const
{
    return m_main->isChatInteractionLocked();
}

void RootViewModel::activate(SidebarEntry entry)
{
    // Handled before the lock test, so the help stays reachable while chat interaction is locked.
    if (entry == HowToUseEntry) {
        m_main->setShowHowToUse(true);
        return;
    }
    if (locked())
        return;
    switch (entry) {
    case NewChatEntry:
        m_main->newChat();
        break;
    case SearchEntry:
        setSearchOverlayShown(!m_main->showSearchOverlay(), true);
        break;
    case ProjectsEntry:
        m_main->setCurrentScreen(AppScreen::Projects);
        break;
    case ChatsEntry:
        m_main->setCurrentScreen(AppScreen::Chats);
        break;
    case ImageGenerationEntry:
        m_main->setCurrentScreen(AppScreen::ImageGeneration);
        break;
    case ArtifactsEntry:
        m_main->setCurrentScreen(AppScreen::Artifacts);
        break;
    case SettingsEntry:
        m_main->setCurrentScreen(AppScreen::Settings);
        break;
    case HowToUseEntry:
        break;
    }
}

void RootViewModel::openRecent(const QString &id)
{
    if (locked())
        return;
    // Text that is not a UUID parses to the null id and is dropped here. Braces and letter case do
    // not matter, so the id text from recentRows matches.
    const QUuid uuid(id);
    if (uuid.isNull())
        return;
    // The list holds no conversations: the state object reads the chat from the store.
    for (const RecentChat &chat : recentChatsShown()) {
        if (chat.id == uuid) {
            m_main->openChat(ChatLists::idText(chat.id));
            return;
        }
    }
}

bool RootViewModel::newChatShortcut()
{
    if (locked())
        return false;
    // Closes the palette at once, without a fade, before the new chat starts.
    setSearchOverlayShown(false, false);
    m_main->newChat();
    return true;
}

bool RootViewModel::searchShortcut()
{
    if (locked())
        return false;
    setSearchOverlayShown(!m_main->showSearchOverlay(), true);
    return true;
}

void RootViewModel::setSearchOverlayShown(bool shown, bool animated)
{
    // When nothing changes, the animated flag also keeps its value.
    if (m_main->showSearchOverlay() == shown)
        return;
    // Set before the palette flag is written, so the view already knows how to draw the change
    // when it hears of it.
    setSearchOverlayAnimated(animated);
    // While this is true, the handler in connectSources leaves the animated flag alone. It works
    // only if the state sends its signal inside the setter; a later one would find false and
    // cancel the fade.
    m_writingSearchOverlay = true;
    m_main->setShowSearchOverlay(shown);
    m_writingSearchOverlay = false;
}

void RootViewModel::setSearchOverlayAnimated(bool animated)
{
    publish(m_searchOverlayAnimated, animated, this, &RootViewModel::searchOverlayAnimatedChanged);
}

void RootViewModel::continueOnboarding()
{
    m_main->preferences()->setHasAcknowledgedOnboarding(true);
    m_main->setShowOnboardingOnLaunch(false);
}

void RootViewModel::acknowledgeDataRetention()
{
    // Consent is stored before the held message is released, so its send finds it given.
    m_main->preferences()->setHasAcknowledgedDataRetention(true);
    m_main->setShowDataRetentionAlert(false);
    if (m_main->shouldSendPendingMessageAfterDataRetention()) {
        // Cleared before posting, so code that runs during the post no longer sees a message
        // waiting and the message is released once.
        m_main->setShouldSendPendingMessageAfterDataRetention(false);
        if (m_notifications)
            m_notifications->post(Notifications::triggerPendingMessage);
    }
}

// Drops the hold on the pending message and closes the alert. The stored consent is not touched.
void RootViewModel::declineDataRetention()
{
    m_main->setShouldSendPendingMessageAfterDataRetention(false);
    m_main->setShowDataRetentionAlert(false);
}

void RootViewModel::dismissMilestone()
{
    m_main->clearMilestoneToShow();
}

void RootViewModel::closeHowToUse()
{
    m_main->setShowHowToUse(false);
}

void RootViewModel::dismissLaunchAtLoginIntro()
{
    m_main->setShowLaunchAtLoginIntro(false);
}

void RootViewModel::dismissAlert()
{
    m_main->setShowAlert(false);
}
