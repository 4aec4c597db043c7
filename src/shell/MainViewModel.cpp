/*
 * Holds the state shared across the window, such as the screen, the selected chat, the overlays
 * and the alert, and carries out actions on it through the services handed to the constructor.
 * Preferences and chat lists are child objects whose signals are passed on or watched. Actions on
 * chats come in pairs: the overloads taking text from QML parse the identifiers and hand over to
 * the typed ones. The overlay flags are folded into one derived value, which refreshOverlayState
 * recomputes whenever one of its inputs changes.
 */
#include "MainViewModel.h"

#include "backend/RemoteConfigurationService.h"
#include "core/Publish.h"
#include "core/SharedSlot.h"
#include "core/VersionComparator.h"
#include "platform/AppConstants.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "shell/ChatFlagsWriter.h"
#include "shell/LanguageHandler.h"
#include "shell/LaunchAtLoginManager.h"
#include "shell/ShellLogging.h"
#include "store/ChatDataService.h"

#include <QJSEngine>

namespace {

// The alert's message names the desktop's own place for startup applications.
const QString kLaunchAtLoginAlertTitle = QStringLiteral("Couldn't Update Setting");
const QString kArchiveFailedTitle = QStringLiteral("Couldn't Archive Chats");
const QString kLaunchAtLoginAlertMessage =
    QStringLiteral("We couldn't change Launch at Login. Try again, or set it directly in your "
                   "desktop's Startup Applications settings.");

using Slot = MainViewModel *;

// QVariant would also convert text or a fraction to int; this lets only real integers through.
bool isIntegerVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

// JavaScript undefined arrives as an invalid variant and null as a valid one holding a null
// pointer, so both tests are needed.
bool isAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

MainViewModel::Services MainViewModel::Services::standard()
{
    Services services;
    // The standard domain is left to the constructor, which takes it only in place of the
    // suite: its file, large with the usage records, is read once the window shows.
    services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
    services.launchAtLogin = &LaunchAtLoginManager::shared();
    services.languageHandler = &LanguageHandler::shared();
    // The closures fetch the data service when they are called, so building the services does not
    // create it yet.
    services.loadAllSessions = [] { return ChatDataService::shared().loadChatSummaries(); };
    services.loadRecentChats = [](const QSet<QUuid> &pinned, const QSet<QUuid> &archived,
                                  int limit) {
        return ChatDataService::shared().loadRecentChats(pinned, archived, limit);
    };
    services.storedChatIDs = [](const QSet<QUuid> &ids) {
        return ChatDataService::shared().storedChatIDs(ids);
    };
    services.loadSession = [](const QUuid &id) {
        return ChatDataService::shared().loadSession(id);
    };
    services.configuration = &RemoteConfigurationService::shared();
    services.notifications = &NotificationCenter::defaultCenter();
    services.runningVersion = QString::fromLatin1(AppConstants::appVersion);
    return services;
}

MainViewModel &MainViewModel::shared()
{
    return *sharedSlot<Slot>([] { return new MainViewModel(Services::standard()); });
}

MainViewModel *MainViewModel::create(QQmlEngine *, QJSEngine *)
{
    MainViewModel *instance = &shared();
    // Without this the engine would take ownership of the shared instance and delete it on its own
    // shutdown.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void MainViewModel::setShared(MainViewModel *instance)
{
    // The slot is a plain pointer and the instance it held before is not deleted here; whoever
    // made it still has to.
    sharedSlot<Slot>() = instance;
}

UserDefaults *MainViewModel::userDefault()
{
    return UserDefaults::settingsSuiteIfAvailable();
}

MainViewModel::MainViewModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // After this at least one of the two stores is set, which the dereference for the preferences
    // below relies on.
    if (!m_services.standardDomain && !m_services.settingsSuite)
        m_services.standardDomain = &UserDefaults::standard();
    if (!m_services.loadAllSessions)
        m_services.loadAllSessions = [] { return QList<RecentChat>(); };
    if (!m_services.loadSession)
        m_services.loadSession = [](const QUuid &) { return std::optional<RecentChat>(); };

    m_preferences = new Preferences(
        m_services.settingsSuite ? *m_services.settingsSuite : *m_services.standardDomain, this);
    m_chatLists = new ChatLists({m_services.settingsSuite, m_services.loadAllSessions,
                                 m_services.loadRecentChats, m_services.storedChatIDs},
                                this);
    connect(m_chatLists, &ChatLists::recentChatsChanged, this, &MainViewModel::recentChatsChanged);
    connect(m_chatLists, &ChatLists::pinnedChatIDsChanged, this,
            &MainViewModel::pinnedChatIDsChanged);
    connect(m_chatLists, &ChatLists::archivedChatIDsChanged, this,
            &MainViewModel::archivedChatIDsChanged);

    // isAnyOverlayPresented follows the values it reads (the move dialog tells it itself).
    for (const Signal signal :
         {&Self::isLocalDialogPresentedChanged, &Self::showSearchOverlayChanged,
          &Self::showOnboardingOnLaunchChanged, &Self::showDataRetentionAlertChanged,
          &Self::showAppLoaderChanged, &Self::milestoneToShowChanged, &Self::showHowToUseChanged,
          &Self::showLaunchAtLoginIntroChanged, &Self::showAlertChanged,
          &Self::isrequiredUpdateChanged})
        connect(this, signal, this, &MainViewModel::refreshOverlayState);
    // Onboarding counts as an overlay only until it is acknowledged, and that half of the
    // condition lives in the preferences.
    connect(m_preferences, &Preferences::hasAcknowledgedOnboardingChanged, this,
            &MainViewModel::refreshOverlayState);

    // The stored defaults are put in place before chats are read and the opening state is set. The
    // result is kept to decide about the launch-at-login introduction later.
    m_pendingLaunchAtLoginIntro = m_preferences->applyFirstLaunchDefaults(
        m_services.settingsSuite, m_services.languageHandler, m_services.launchAtLogin);
    if (m_services.readChatsAtCreation)
        m_chatLists->loadRecentChats();
    applyInitialLaunchState();
    observeMilestones();
    observeConfiguration();
    // The starting value for refreshOverlayState to compare with, taken once the opening state is
    // complete.
    m_lastOverlayState = isAnyOverlayPresented();
}

MainViewModel::~MainViewModel()
{
    // Another instance may have been put in the slot since; only its own pointer may be cleared.
    if (sharedSlot<Slot>() == this)
        sharedSlot<Slot>() = nullptr;
}

void MainViewModel::refreshOverlayState()
{
    // The combined value is what counts: if search closes while an alert is still up, it stays
    // true.
    const bool presented = isAnyOverlayPresented();
    ::publish(m_lastOverlayState, presented, this, &MainViewModel::isAnyOverlayPresentedChanged);
}

bool MainViewModel::isAnyOverlayPresented() const
{
    return m_isLocalDialogPresented || m_showSearchOverlay || m_moveChatDialogPresented ||
           (m_showOnboardingOnLaunch && !m_preferences->hasAcknowledgedOnboarding()) ||
           m_showDataRetentionAlert || m_showAppLoader || m_milestoneToShow.has_value() ||
           m_showHowToUse || m_showLaunchAtLoginIntro || m_showAlert || m_isrequiredUpdate ||
           m_updateDialogPresented || m_reviewPromptPresented;
}

void MainViewModel::applyInitialLaunchState()
{
    setCurrentScreen(AppScreen::NewChat);
    // This also stores an empty last-opened chat ID, because setSelectedChat writes through to the
    // preferences.
    setSelectedChat(std::nullopt);
    setNewChatTrigger(QUuid::createUuid());
    setShowSearchOverlay(false);
    setSettingsSidebarOption(SettingsOptions::Personalization);
}

void MainViewModel::setMoveChatDialogPresented(bool presented)
{
    if (m_moveChatDialogPresented == presented)
        return;
    m_moveChatDialogPresented = presented;
    // This flag is not among the signals connected in the constructor, so the combined value has
    // to be refreshed by hand. The same holds for the two setters below.
    refreshOverlayState();
}

void MainViewModel::setUpdateDialogPresented(bool presented)
{
    m_updateDialogPresented = presented;
    refreshOverlayState();
}

void MainViewModel::setReviewPromptPresented(bool presented)
{
    m_reviewPromptPresented = presented;
    refreshOverlayState();
}

void MainViewModel::observeMilestones()
{
    if (!m_services.notifications)
        return;
    m_services.notifications->addObserver(
        Notifications::milestoneReviewReached, this, [this](const Notification &notification) {
            const QVariant milestone = notification.userInfo.value(Notifications::milestoneKey);
            // A notification whose milestone is missing or is not an integer is ignored, leaving
            // the milestone shown before.
            if (isIntegerVariant(milestone))
                setMilestoneToShow(milestone.toInt());
        });
}

void MainViewModel::observeConfiguration()
{
    RemoteConfigurationService *configuration = m_services.configuration;
    if (!configuration)
        return;
    // The closure also runs from a queued call, by which time the configuration service may be
    // gone; the QPointer then turns it into a no-op. The view model itself is the context object,
    // so Qt drops the call if that is destroyed.
    const auto deliver = [this, config = QPointer<RemoteConfigurationService>(configuration)] {
        if (config)
            setIsrequiredUpdate(
                isBelowMinimumRequiredVersion(config->applicationConfig().minimumRequiredVersion));
    };
    connect(configuration, &RemoteConfigurationService::applicationConfigChanged, this, deliver);
    // The value current now arrives on a later turn, like every later one.
    QMetaObject::invokeMethod(this, deliver, Qt::QueuedConnection);
}

bool MainViewModel::isBelowMinimumRequiredVersion(const std::optional<QString> &minimum) const
{
    if (!minimum)
        return false;
    const QString current = m_services.runningVersion.trimmed();
    // An unknown running version is not treated as too old, so it cannot force the required update
    // on the user.
    if (current.isEmpty())
        return false;
    return VersionComparator::compare(current, *minimum) < 0;
}

void MainViewModel::showAlert(const QString &title, const QString &message)
{
    // The texts go in before the flag, so a view that reacts to showAlert already reads the new
    // ones.
    setAlertMsg(message);
    setAlertTitle(title);
    setShowAlert(true);
}

void MainViewModel::updateLaunchAtLogin(bool enabled)
{
    // On a refusal the user is told through the alert; success is silent.
    if (!m_preferences->updateLaunchAtLogin(m_services.launchAtLogin, enabled)) {
        qCInfo(lcShell, "The login item refused the change");
        showAlert(kLaunchAtLoginAlertTitle, kLaunchAtLoginAlertMessage);
    }
}

QVariant MainViewModel::milestoneToShowForQml() const
{
    // A variant holding nullptr reaches QML as null, while an empty variant would arrive as
    // undefined.
    return m_milestoneToShow ? QVariant(*m_milestoneToShow) : QVariant::fromValue(nullptr);
}

void MainViewModel::setMilestoneToShowFromQml(const QVariant &value)
{
    if (isAbsent(value)) {
        clearMilestoneToShow();
        return;
    }
    bool ok = false;
    const int milestone = value.toInt(&ok);
    // A value that does not convert, such as the text "abc", leaves the current milestone alone;
    // only null and undefined clear it.
    if (ok)
        setMilestoneToShow(milestone);
}

// Stores the chat's ID as the last one opened, or an empty string for none, and signals even if
// the same chat is set again.
void MainViewModel::setSelectedChat(const std::optional<RecentChat> &chat)
{
    m_selectedChat = chat;
    m_preferences->setLastOpenedChatID(chat ? ChatLists::idText(chat->id) : QString());
    emit selectedChatChanged();
}

QString MainViewModel::selectedChatID() const
{
    return m_selectedChat ? ChatLists::idText(m_selectedChat->id) : QString();
}

void MainViewModel::setNewChatTrigger(const QUuid &trigger)
{
    m_newChatTrigger = trigger;
    emit newChatTriggerChanged();
}

void MainViewModel::openChat(const RecentChat &chat)
{
    if (m_isChatInteractionLocked)
        return;
    setSelectedChat(chat);
    setCurrentScreen(AppScreen::NewChat);
}

void MainViewModel::newChat()
{
    if (m_isChatInteractionLocked)
        return;
    setSelectedChat(std::nullopt);
    // If no chat was selected before, the selection does not change; the fresh random ID is what
    // makes each request for a new chat distinct.
    setNewChatTrigger(QUuid::createUuid());
    setCurrentScreen(AppScreen::NewChat);
}

void MainViewModel::archiveChat(const QUuid &id)
{
    m_chatLists->markArchived(id);
    m_chatLists->saveChatFlags();
    // An archived chat must not stay open, so an empty one takes its place; the current screen is
    // left as it is.
    if (m_selectedChat && m_selectedChat->id == id) {
        setSelectedChat(std::nullopt);
        setNewChatTrigger(QUuid::createUuid());
    }
    m_chatLists->removeRecentChats({id});
}

// Archiving also unpins: with A and B pinned and C archived, archiving B leaves A pinned and B and
// C archived.
void MainViewModel::archiveAllChats(const QList<QUuid> &ids)
{
    // Both sets change once: a mark per chat copied them per chat.
    const QSet<QUuid> marked(ids.cbegin(), ids.cend());
    // Told to the user either way: the marks are written before anything else changes.
    ChatFlagsWriter::write(
        *m_chatLists, m_services.settingsSuite, m_chatLists->pinnedChatIDs() - marked,
        m_chatLists->archivedChatIDs() | marked, this, [this, marked](const QString &failure) {
            // An empty text means the marks were written. On a failure this returns before the
            // selection or the list is touched, so what is shown still matches what is stored.
            if (!failure.isEmpty()) {
                // The sentence is translated while it still contains %1, because the finished text
                // with the failure in it would match no table entry.
                showAlert(
                    kArchiveFailedTitle,
                    LanguageHandler::localized(
                        QStringLiteral("Your chats could not be archived, so nothing changed: %1"))
                        .arg(failure));
                return;
            }
            // The selection is checked when the write has finished, not when it was requested, so
            // a chat opened in between is judged correctly.
            if (m_selectedChat && marked.contains(m_selectedChat->id)) {
                setSelectedChat(std::nullopt);
                setNewChatTrigger(QUuid::createUuid());
            }
            m_chatLists->removeRecentChats(marked);
        });
}

void MainViewModel::prepareStateForMenuBarOpen()
{
    if (m_currentScreen != AppScreen::NewChat || !m_selectedChat)
        return;
    // The loaded chat is used only as proof that it still exists; the selected copy is kept
    // unchanged.
    if (m_services.loadSession(m_selectedChat->id))
        return;
    // The selected chat was deleted meanwhile: open on an empty chat instead.
    setSelectedChat(std::nullopt);
    setNewChatTrigger(QUuid::createUuid());
}

// The list holds no conversations: the chat is read from the store. When the store cannot
// answer, nothing opens: the list's entry has no messages, and a chat opened from it would
// show none and save over the stored ones at the next send.
std::optional<RecentChat> MainViewModel::findChat(const QString &idText) const
{
    const auto id = ChatLists::parseId(idText);
    if (!id)
        return std::nullopt;
    return m_services.loadSession(*id);
}

void MainViewModel::openChat(const QString &id)
{
    // The typed overload checks the lock as well; testing it here avoids reading a whole chat from
    // the store just to discard it.
    if (m_isChatInteractionLocked)
        return;
    if (const auto chat = findChat(id))
        openChat(*chat);
}

void MainViewModel::archiveChat(const QString &id)
{
    if (const auto uuid = ChatLists::parseId(id))
        archiveChat(*uuid);
}

void MainViewModel::archiveAllChats(const QStringList &ids)
{
    QList<QUuid> uuids;
    for (const QString &text : ids) {
        // Identifiers that do not parse are dropped, and the others still go through together as
        // one write.
        if (const auto uuid = ChatLists::parseId(text))
            uuids.append(*uuid);
    }
    archiveAllChats(uuids);
}

QVariant MainViewModel::selectedChatForQml() const
{
    if (!m_selectedChat)
        return QVariant::fromValue(nullptr);
    // QML gets a copy as a plain map, without the messages. A chat outside a project has an empty
    // projectID, and isPinned is taken from the pinned set at the moment of reading.
    const RecentChat &chat = *m_selectedChat;
    return QVariantMap{
        {QStringLiteral("id"), ChatLists::idText(chat.id)},
        {QStringLiteral("title"), chat.title},
        {QStringLiteral("createdAt"), chat.createdAt},
        {QStringLiteral("projectID"),
         chat.projectID ? ChatLists::idText(*chat.projectID) : QString()},
        {QStringLiteral("isPinned"), m_chatLists->pinnedChatIDs().contains(chat.id)}};
}

QString MainViewModel::newChatTriggerText() const
{
    return ChatLists::idText(m_newChatTrigger);
}

void MainViewModel::setNetworkChecker(NetowrkChecker *checker)
{
    ::publish(m_networkChecker, checker, this, &MainViewModel::networkCheckerChanged);
}
