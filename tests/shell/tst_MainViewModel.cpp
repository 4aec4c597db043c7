/*
 * Drives MainViewModel through launches, preferences, overlays, the required update, chat lists,
 * selection and QML bindings, with settings and the login item kept in real files. services()
 * wires a model to the fixture: chats come from m_store, the login item from m_loginItem, and
 * make() builds the model from that. Tests set up stored settings, system languages and m_store
 * before calling make(), since the model reads them while it is created. relaunch() drops the
 * model and reads the settings afresh to imitate a later start. init() resets the shared settings,
 * language handler and files, as these outlive a single test.
 */
#include "NumberedChats.h"
#include "StandinConfigDatabase.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "TestEnvironment.h"

#include "QmlTestHost.h"
#include "backend/RemoteConfigurationService.h"
#include "backend/WebSocketService.h"
#include "platform/FileWriter.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "projectlist/ProjectViewModel.h"
#include "shell/LanguageHandler.h"
#include "shell/LaunchAtLoginManager.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

using namespace NumberedChats;

class CountingWriter : public FileWriter {
public:
    int writes = 0;
    bool writeFile(const QString &path, const QByteArray &data) override
    {
        ++writes;
        // Counting wraps the real write, so the entry lands on disk and isEnabled() can find it.
        return FileWriter::writeFile(path, data);
    }
};

class FailingWriter : public FileWriter {
public:
    // Reports failure without touching the disk, which stands for a settings folder that cannot be
    // written.
    bool writeFile(const QString &, const QByteArray &) override { return false; }
};

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString autostartFolder()
{
    return configHome() + QStringLiteral("/autostart");
}

} // namespace

class TestMainViewModel : public QObject {
    Q_OBJECT

    QList<RecentChat> m_store;     // what the chat store holds, newest first
    // Affects loadSession only; loadAllSessions goes on answering, so a chat can be listed and yet
    // not readable.
    bool m_storeReadFails = false; // the store answers no single chat (a fetch error)
    // Shared with m_loginItem, so a test can read the count while the manager holds the writer.
    std::shared_ptr<CountingWriter> m_loginWriter;
    // The models get this as a raw pointer, so it must live longer than any model a test makes.
    std::unique_ptr<LaunchAtLoginManager> m_loginItem;
    QString m_runningVersion = QStringLiteral("2.1");
    // Borrowed, and null in most tests. The update test points it at a local object, so init()
    // sets it back to null before the next test builds its services.
    RemoteConfigurationService *m_configuration = nullptr;

    // Collects what a model needs from the fixture's present state. m_runningVersion and
    // m_configuration are copied here, so they must be set before make(); the chat lambdas read
    // m_store at each call and see later changes.
    MainViewModel::Services services()
    {
        MainViewModel::Services s;
        s.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
        s.standardDomain = &UserDefaults::standard();
        s.launchAtLogin = m_loginItem.get();
        s.languageHandler = &LanguageHandler::shared();
        s.loadAllSessions = [this] {
            QList<RecentChat> sorted = m_store;
            // Stable, so chats with equal creation times keep their order in m_store and the tests
            // get a fixed result.
            std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
                return a.createdAt > b.createdAt;
            });
            return sorted;
        };
        s.loadSession = [this](const QUuid &id) -> std::optional<RecentChat> {
            // A failed read gives the same empty answer as an unknown id; the model cannot tell
            // the two apart.
            if (m_storeReadFails)
                return std::nullopt;
            for (const RecentChat &c : m_store) {
                if (c.id == id)
                    return c;
            }
            return std::nullopt;
        };
        s.configuration = m_configuration;
        s.notifications = &NotificationCenter::defaultCenter();
        s.runningVersion = m_runningVersion;
        return s;
    }

    std::unique_ptr<MainViewModel> make() { return std::make_unique<MainViewModel>(services()); }

    // A later launch: the settings are read again from their files.
    std::unique_ptr<MainViewModel> relaunch(std::unique_ptr<MainViewModel> &previous)
    {
        // The model goes first, since it was given pointers to the settings domains that the next
        // line resets. Callers assign the result to the same variable that is emptied here.
        previous.reset();
        UserDefaults::resetForTesting();
        return make();
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // Reset before the files are deleted, so that what an earlier test set in memory does not
        // carry over into this one.
        UserDefaults::resetForTesting();
        QFile::remove(autostartFolder());
        QDir(configHome()).removeRecursively();
        LanguageHandler::resetForTesting();
        // Only English and German have tables, so a stored "fr" can show that a preference is kept
        // without the handler's language following it.
        LanguageHandler::shared().setTablesForTesting(
            {{"en", {}}, {"de", {{"Archived", "Archiviert"}}}});
        // With "C" as the system language the first launch settles on "en", which the preference
        // tests expect as the default.
        LanguageHandler::setSystemLanguagesForTesting(QStringList{"C"});
        m_store.clear();
        m_storeReadFails = false;
        m_loginWriter = std::make_shared<CountingWriter>();
        m_loginItem = std::make_unique<LaunchAtLoginManager>(m_loginWriter, "/usr/bin/lanternfox");
        m_runningVersion = QStringLiteral("2.1");
        m_configuration = nullptr;
    }

    void cleanup()
    {
        // The writer setting is global; a failing writer left in place would leave the next test
        // without a settings suite.
        UserDefaults::setWriterForNewDomains(nullptr);
        LanguageHandler::resetForTesting();
    }

    // --- Creation and preferences ------------------------------------------------------------

    void firstLaunchAppliesTheDefaults()
    {
        // The region is dropped to find a table: "de-AT" matches the "de" table and comes before
        // "en" in the list.
        LanguageHandler::setSystemLanguagesForTesting(QStringList{"de-AT", "en"});
        auto vm = make();
        QCOMPARE(vm->preferences()->userLanguageCode(), QStringLiteral("de"));
        QCOMPARE(LanguageHandler::shared().language(), QStringLiteral("de"));
        QVERIFY(m_loginItem->isEnabled()); // the login item is requested on
        QVERIFY(vm->preferences()->launchAtLogin());
        // The request to switch the item on is not a choice by the user, so the key stays absent
        // and a later launch can ask again.
        QVERIFY(!MainViewModel::userDefault()->contains("launchAtLogin")); // not written
        QVERIFY(vm->pendingLaunchAtLoginIntro());
        QCOMPARE(vm->currentScreen(), AppScreen::NewChat);
        QCOMPARE(vm->settingsSidebarOption(), SettingsOptions::Personalization);
        QVERIFY(!vm->selectedChat());
        // No flag was set here: the overlay counts because onboarding has not been acknowledged in
        // the fresh settings.
        QVERIFY(vm->isAnyOverlayPresented()); // the welcome overlay
        QVERIFY(!vm->isrequiredUpdate());
    }

    void laterLaunchesKeepWhatIsStored()
    {
        UserDefaults &suite = *MainViewModel::userDefault();
        // Both keys must be in the suite before make(); otherwise the model would treat this as a
        // first launch and apply its defaults.
        suite.setValue("userLanguageCode", QStringLiteral("fr"));
        suite.setValue("launchAtLogin", false);
        LanguageHandler::setSystemLanguagesForTesting(QStringList{"de"});
        auto vm = make();
        QCOMPARE(vm->preferences()->userLanguageCode(), QStringLiteral("fr"));
        QCOMPARE(LanguageHandler::shared().language(), QStringLiteral("en")); // not called
        QVERIFY(!QFileInfo::exists(m_loginItem->entryPath()));                // not touched
        // A stored false means the manager is not asked to write even once.
        QCOMPARE(m_loginWriter->writes, 0);
        QVERIFY(!vm->pendingLaunchAtLoginIntro());
    }

    void theLoginItemIsRequestedUntilTheSettingIsChanged()
    {
        auto vm = make();
        QVERIFY(vm->pendingLaunchAtLoginIntro());
        // Stored so that the next launch does not offer the introduction again, although it does
        // request the login item again.
        vm->preferences()->setHasShownLaunchAtLoginIntro(true);
        QVERIFY(QFile::remove(m_loginItem->entryPath())); // removed behind the app's back

        vm = relaunch(vm);
        QVERIFY(m_loginItem->isEnabled()); // requested again
        QVERIFY(!vm->pendingLaunchAtLoginIntro());

        // Unlike the automatic request, this call stores false, and the stored key is what stops
        // the next launch from switching the item on.
        vm->updateLaunchAtLogin(false);
        QVERIFY(!m_loginItem->isEnabled());
        vm = relaunch(vm);
        QVERIFY(!m_loginItem->isEnabled());
        QVERIFY(!vm->preferences()->launchAtLogin());
    }

    void preferencesAnnounceEveryWrite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("defaultValue");
        QTest::addColumn<QVariant>("value");
        // What the suite holds after the write, type included: counters come back as qint64, and
        // the appearance as the text "light-mode" instead of the enumeration's number.
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("searchQueriesCount")
            << "searchQueriesCount" << QVariant(0) << QVariant(3) << QVariant(qint64(3));
        QTest::newRow("imageGenerationQueriesCount")
            << "imageGenerationQueriesCount" << QVariant(0) << QVariant(4) << QVariant(qint64(4));
        QTest::newRow("artifactsQueriesCount")
            << "artifactsQueriesCount" << QVariant(0) << QVariant(5) << QVariant(qint64(5));
        QTest::newRow("selectedAppearanceMode")
            << "selectedAppearanceMode" << QVariant(int(AppearanceMode::Dark))
            << QVariant(int(AppearanceMode::Light)) << QVariant(QStringLiteral("light-mode"));
        QTest::newRow("hasShownLaunchAtLoginIntro")
            << "hasShownLaunchAtLoginIntro" << QVariant(false) << QVariant(true) << QVariant(true);
        QTest::newRow("showPercentageInMenuBar")
            << "showPercentageInMenuBar" << QVariant(false) << QVariant(true) << QVariant(true);
        QTest::newRow("showMenuBar")
            << "showMenuBar" << QVariant(true) << QVariant(false) << QVariant(false);
        QTest::newRow("hasAcknowledgedDataRetention")
            << "hasAcknowledgedDataRetention" << QVariant(false) << QVariant(true)
            << QVariant(true);
        QTest::newRow("appLaunchCounter")
            << "appLaunchCounter" << QVariant(0) << QVariant(2) << QVariant(qint64(2));
        // The default is "en" only because init() sets the system language to "C".
        QTest::newRow("userLanguageCode")
            << "userLanguageCode" << QVariant("en") << QVariant("pt-BR") << QVariant("pt-BR");
        QTest::newRow("hasAcknowledgedOnboarding")
            << "hasAcknowledgedOnboarding" << QVariant(false) << QVariant(true) << QVariant(true);
    }

    void preferencesAnnounceEveryWrite()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, defaultValue);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        auto vm = make();
        UserDefaults &suite = *MainViewModel::userDefault();
        if (name != "userLanguageCode") {   // the first launch writes the language
            QVERIFY(!suite.contains(name)); // creating a preference writes nothing
        }
        // Published by the preferences object, which QML reads through the state.
        Preferences *prefs = vm->preferences();
        // An unknown name gives index -1 and so an invalid property, which the next check reports
        // instead of letting the row pass.
        const QMetaProperty property =
            prefs->metaObject()->property(prefs->metaObject()->indexOfProperty(qPrintable(name)));
        QVERIFY(property.isValid() && property.hasNotifySignal() && property.isWritable());
        // Enumerations compare by value, everything else by its text.
        const auto read = [&] {
            const QVariant v = property.read(prefs);
            // The expected values hold enumerations as int, so the property's value is brought to
            // the same number text. Light, for instance, is compared as the text of
            // int(AppearanceMode::Light).
            return property.isEnumType() ? QString::number(v.toInt()) : v.toString();
        };
        QCOMPARE(read(), defaultValue.toString());

        // Watches the property's own notify signal, so a property wired to the wrong signal fails
        // here even if its value is right.
        QSignalSpy own(prefs, property.notifySignal());
        QVERIFY(property.write(prefs, value));
        // Exactly one: the setter and the suite's own change notice must not both announce the
        // same write.
        QCOMPARE(own.size(), 1);
        QCOMPARE(suite.value(name), stored);
        QCOMPARE(read(), value.toString());

        // Another component writing the key is announced the same way.
        suite.remove(name);
        // The removal is made on the suite and not through the setter, so the preferences object
        // has to be listening to the suite. The signal arrives before remove() returns; no event
        // loop runs here.
        QCOMPARE(own.size(), 2);
        QCOMPARE(read(), defaultValue.toString());
    }

    void wronglyTypedPreferencesReadTheirDefault()
    {
        UserDefaults &suite = *MainViewModel::userDefault();
        // The values are not converted. The text "false" is no boolean, so showMenuBar reads its
        // default true, and 2.5 is no whole number, so the counter reads 0.
        suite.setValue("showMenuBar", QStringLiteral("false"));
        // The right type but not a known mode, so it falls back to Dark like a value of the wrong
        // type.
        suite.setValue("selectedAppearanceMode", QStringLiteral("blue"));
        suite.setValue("appLaunchCounter", 2.5);
        // A boolean is stored under the key, and the language still comes out as "en" instead of
        // the text "true".
        suite.setValue("userLanguageCode", true);
        auto vm = make();
        QVERIFY(vm->preferences()->showMenuBar());
        QCOMPARE(vm->preferences()->selectedAppearanceMode(), AppearanceMode::Dark);
        QCOMPARE(vm->preferences()->appLaunchCounter(), 0);
        QCOMPARE(vm->preferences()->userLanguageCode(), QStringLiteral("en"));
    }

    void withoutASuitePreferencesUseTheStandardDomain()
    {
        // The failing writer is given both before and after the reset, so it is in place for
        // domains opened on either side of it.
        UserDefaults::setWriterForNewDomains(std::make_shared<FailingWriter>());
        UserDefaults::resetForTesting();
        UserDefaults::setWriterForNewDomains(std::make_shared<FailingWriter>());
        // The suite is missing when its file cannot be written; the rest of the test depends on
        // this.
        QVERIFY(!MainViewModel::userDefault());
        LanguageHandler::setSystemLanguagesForTesting(QStringList{"de"});
        m_store = {chat(1, 10)};
        auto vm = make();
        QCOMPARE(vm->preferences()->userLanguageCode(), QStringLiteral("de"));
        // The language goes to the standard domain instead, and can be read back from memory
        // although the writer fails.
        QCOMPARE(UserDefaults::standard().string("userLanguageCode"), QStringLiteral("de"));
        vm->chatLists()->togglePin(uuid(1));
        QCOMPARE(vm->chatLists()->pinnedChatIDs(), ids({1})); // kept for the run only
        // Pins do not follow the preferences into the standard domain; without a suite they live
        // in the model alone.
        QVERIFY(!UserDefaults::standard().contains("pinnedChatIDs"));
        QVERIFY(vm->pendingLaunchAtLoginIntro());
    }

    void updateLaunchAtLoginStoresTheOutcome()
    {
        auto vm = make();
        // Switches the item off first, so that the later failed attempt has a stored false to
        // keep.
        vm->updateLaunchAtLogin(false);
        QVERIFY(!vm->preferences()->launchAtLogin());
        QVERIFY(!m_loginItem->isEnabled());
        QVERIFY(!vm->showAlert());

        // A regular file where the autostart folder should be: the item cannot be set.
        QDir(autostartFolder()).removeRecursively();
        QFile blocker(autostartFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Created after the first change, so it counts the failed attempt alone.
        QSignalSpy launchChanged(vm->preferences(), &Preferences::launchAtLoginChanged);
        vm->updateLaunchAtLogin(true);
        QVERIFY(!vm->preferences()->launchAtLogin()); // the real state
        // The outcome is stored and not the wish: true was asked for, the item stayed off, so
        // false is written.
        QCOMPARE(MainViewModel::userDefault()->value("launchAtLogin"), QVariant(false));
        // Announced although the value went from false to false. A switch that has already moved
        // to "on" needs this signal to move back.
        QCOMPARE(launchChanged.size(), 1);
        QVERIFY(vm->showAlert());
        QCOMPARE(vm->alertTitle(), QStringLiteral("Couldn't Update Setting"));
        QCOMPARE(vm->alertMsg(),
                 QStringLiteral("We couldn't change Launch at Login. Try again, or set it directly "
                                "in your desktop's Startup Applications settings."));
        QVERIFY(vm->isAnyOverlayPresented());
    }

    void overlaysCountOneByOne_data()
    {
        QTest::addColumn<QString>("flag");
        // Most names are bool properties of the model. The others are labels that the test maps to
        // a setter or to another object.
        for (const char *flag :
             {"isLocalDialogPresented", "showSearchOverlay", "moveChatDialog", "welcome",
              "showDataRetentionAlert", "showAppLoader", "milestoneToShow", "showHowToUse",
              "showLaunchAtLoginIntro", "showAlert", "updateDialog", "reviewPrompt"})
            QTest::newRow(flag) << QString::fromLatin1(flag);
    }

    void overlaysCountOneByOne()
    {
        QFETCH(QString, flag);
        // The welcome overlay would otherwise be up from the start, and setting a further flag
        // would change nothing.
        MainViewModel::userDefault()->setValue("hasAcknowledgedOnboarding", true);
        auto vm = make();
        // Holds the move-chat flag, which the main model counts among its own overlays; it is tied
        // to this model by the constructor argument.
        ProjectViewModel projects(vm.get());
        QVERIFY(!vm->isAnyOverlayPresented());
        QSignalSpy spy(vm.get(), &MainViewModel::isAnyOverlayPresentedChanged);
        // Five names need their own setter: one lives in the projects model, one is set by
        // withdrawing the acknowledgement, one takes a number and two have differently named
        // setters. The rest go through setProperty(), which returns false for an undeclared
        // property, so a misspelt name fails.
        if (flag == "moveChatDialog")
            projects.setShowMoveChatDialog(true);
        else if (flag == "welcome")
            vm->preferences()->setHasAcknowledgedOnboarding(false);
        else if (flag == "milestoneToShow")
            vm->setMilestoneToShow(100);
        else if (flag == "updateDialog")
            vm->setUpdateDialogPresented(true);
        else if (flag == "reviewPrompt")
            vm->setReviewPromptPresented(true);
        else
            QVERIFY(vm->setProperty(qPrintable(flag), true));
        QVERIFY(vm->isAnyOverlayPresented());
        // One signal for the change from false to true, so bindings are evaluated once.
        QCOMPARE(spy.size(), 1);
    }

    void theWelcomeCountsOnlyUntilAcknowledged()
    {
        auto vm = make();
        // Connected after creation, with the overlay already showing, so the count starts at 0 and
        // each change below adds one.
        QSignalSpy spy(vm.get(), &MainViewModel::isAnyOverlayPresentedChanged);
        QVERIFY(vm->isAnyOverlayPresented());
        vm->preferences()->setHasAcknowledgedOnboarding(true);
        QVERIFY(!vm->isAnyOverlayPresented());
        QCOMPARE(spy.size(), 1);
        vm->preferences()->setHasAcknowledgedOnboarding(false);
        QCOMPARE(spy.size(), 2);
        // The welcome needs both conditions: not acknowledged, and onboarding wanted on launch.
        // Clearing the second hides it although the acknowledgement is still missing.
        vm->setShowOnboardingOnLaunch(false);
        QVERIFY(!vm->isAnyOverlayPresented());
        QCOMPARE(spy.size(), 3);
    }

    void milestonesComeByNotification()
    {
        auto vm = make();
        NotificationCenter &center = NotificationCenter::defaultCenter();
        // The milestone must arrive as a number. The text "100" is ignored even though it could be
        // converted.
        center.post("MilestoneReviewReached", {{"milestone", QStringLiteral("100")}});
        QVERIFY(!vm->milestoneToShow());
        center.post("MilestoneReviewReached");
        QVERIFY(!vm->milestoneToShow());
        center.post("MilestoneReviewReached", {{"milestone", 100}});
        QCOMPARE(vm->milestoneToShow(), std::optional<int>(100));
        // Both int and qint64 are accepted, so the sender need not care which one it posts.
        center.post("MilestoneReviewReached", {{"milestone", qint64(1000)}});
        QCOMPARE(vm->milestoneToShow(), std::optional<int>(1000));
        center.post("MilestoneReviewReached", {{"milestone", QStringLiteral("x")}});
        // An unusable payload leaves the last milestone standing and does not clear it.
        QCOMPARE(vm->milestoneToShow(), std::optional<int>(1000));
        vm.reset();
        center.post("MilestoneReviewReached", {{"milestone", 10000}}); // nobody left: no harm
    }

    // --- Required update ---------------------------------------------------------------------

    void comparesTheRunningVersionWithTheMinimum_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QVariant>("minimum"); // invalid: no minimum
        QTest::addColumn<bool>("below");
        QTest::newRow("no minimum") << "2.1" << QVariant() << false;
        QTest::newRow("older") << "2.1" << QVariant("2.2") << true;
        // Missing parts count as zero, so 2.1 equals 2.1.0 and is not below it.
        QTest::newRow("same, padded") << "2.1" << QVariant("2.1.0") << false;
        // Parts are compared as numbers: 10 is above 9, where a comparison as text would put
        // "2.10" before "2.9".
        QTest::newRow("newer") << "2.10" << QVariant("2.9") << false;
        // A suffix puts the version before the plain one, so 2.1b1 is below 2.1.
        QTest::newRow("pre-release of the minimum") << "2.1b1" << QVariant("2.1") << true;
        // Without a known running version no update is demanded, however high the minimum.
        QTest::newRow("blank running version") << "  " << QVariant("9.0") << false;
        QTest::newRow("running with blanks") << " 2.1\n" << QVariant("2.1") << false;
        // An empty minimum counts as no minimum.
        QTest::newRow("empty minimum") << "2.1" << QVariant("") << false;
        // Blanks are trimmed on both sides: " 3.0 " is read as 3.0, which is above 2.1.
        QTest::newRow("minimum with blanks") << "2.1" << QVariant(" 3.0 ") << true;
    }

    void comparesTheRunningVersionWithTheMinimum()
    {
        QFETCH(QString, running);
        QFETCH(QVariant, minimum);
        QFETCH(bool, below);
        // Must precede make(), because the version is copied into the services there.
        m_runningVersion = running;
        auto vm = make();
        // An invalid variant becomes nullopt, while an empty text stays a value, so "no minimum"
        // and "empty minimum" take different paths into the call.
        const std::optional<QString> min =
            minimum.isValid() ? std::optional<QString>(minimum.toString()) : std::nullopt;
        QCOMPARE(vm->isBelowMinimumRequiredVersion(min), below);
    }

    void theRequiredUpdateFollowsTheConfiguration()
    {
        StandinServer server;
        QVERIFY(server.listen());
        StandinConfigDatabase *db = server.module<StandinConfigDatabase>();
        // The starting minimum of 2.0 lies under the running 2.1, so the model begins with no
        // update required.
        db->setTree(
            QJsonObject{{"Web", QJsonObject{{"ApplicationConfiguration",
                                             QJsonObject{{"minimumRequiredVersion", "2.0"}}}}}});
        RemoteConfigurationService configuration(
            TestSupport::StandinEnvironment::configDatabase(server));
        // Waits for the first delivery, so the model is created with the 2.0 minimum known and
        // later signals come from the changes below.
        QTRY_VERIFY(configuration.isDataLoaded());
        m_configuration = &configuration;
        m_runningVersion = QStringLiteral("2.1");

        auto vm = make();
        QSignalSpy required(vm.get(), &MainViewModel::isrequiredUpdateChanged);
        QVERIFY(!vm->isrequiredUpdate());
        // 2.1 is padded to 2.1.0, which is below 2.1.1, so the update becomes required once the
        // change arrives.
        db->put("Web/ApplicationConfiguration/minimumRequiredVersion", QJsonValue("2.1.1"));
        QTRY_VERIFY(vm->isrequiredUpdate());
        QVERIFY(vm->isAnyOverlayPresented());
        // A null value takes the minimum away, and the requirement is lifted without a restart.
        db->put("Web/ApplicationConfiguration/minimumRequiredVersion", QJsonValue());
        QTRY_VERIFY(!vm->isrequiredUpdate());
        // One signal for each turn, on and off; deliveries that leave the answer unchanged add
        // none.
        QCOMPARE(required.size(), 2);
        vm.reset();
        db->put("Web/ApplicationConfiguration/minimumRequiredVersion", QJsonValue("9"));
        // A delivery after the state object is gone does nothing.
        QTRY_COMPARE(configuration.applicationConfig().minimumRequiredVersion,
                     std::optional<QString>(QStringLiteral("9")));
    }

    // --- Chat lists --------------------------------------------------------------------------

    void ordersChatsForDisplay_data()
    {
        QTest::addColumn<QList<int>>("given"); // chat n is created at n * 10 s
        QTest::addColumn<QList<int>>("pinned");
        QTest::addColumn<QList<int>>("archived");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("newest first")
            << QList<int>{1, 3, 2} << QList<int>{} << QList<int>{} << QList<int>{3, 2, 1};
        // The pin outweighs the date: chat 1 from second 10 comes before chat 3 from second 30.
        QTest::newRow("old pinned before new unpinned")
            << QList<int>{1, 2, 3} << QList<int>{1} << QList<int>{} << QList<int>{1, 3, 2};
        QTest::newRow("pinned among themselves newest first")
            << QList<int>{1, 2, 3, 4} << QList<int>{1, 3} << QList<int>{} << QList<int>{3, 1, 4, 2};
        QTest::newRow("archived left out")
            << QList<int>{1, 2, 3} << QList<int>{} << QList<int>{2} << QList<int>{3, 1};
        // A chat with both marks is treated as archived.
        QTest::newRow("archived and pinned left out")
            << QList<int>{1, 2} << QList<int>{2} << QList<int>{2} << QList<int>{1};
        // A pinned id without a chat adds no row.
        QTest::newRow("empty") << QList<int>{} << QList<int>{1} << QList<int>{} << QList<int>{};
    }

    void ordersChatsForDisplay()
    {
        QFETCH(QList<int>, given);
        QFETCH(QList<int>, pinned);
        QFETCH(QList<int>, archived);
        QFETCH(QList<int>, expected);
        auto vm = make();
        QSet<QUuid> p, a;
        for (int n : pinned)
            p.insert(uuid(n));
        for (int n : archived)
            a.insert(uuid(n));
        // Both sets are put in directly, because togglePin() and archiveChat() take a chat out of
        // the other set and could not produce one with both marks.
        vm->chatLists()->setPinnedChatIDs(p);
        vm->chatLists()->setArchivedChatIDs(a);
        QList<RecentChat> chats;
        for (int n : given)
            chats.append(chat(n, n * 10));
        QCOMPARE(numbers(vm->chatLists()->visibleChats(chats)), expected);
    }

    void equalCreationTimesKeepTheirOrder()
    {
        auto vm = make();
        // The ids are out of numeric order on purpose: a tie broken by id would give 2, 5, 9.
        QCOMPARE(numbers(vm->chatLists()->visibleChats({chat(5, 0), chat(2, 0), chat(9, 0)})),
                 (QList<int>{5, 2, 9}));
    }

    void recentChatsHoldTheTwentyNewest()
    {
        for (int n = 1; n <= 25; ++n)
            m_store.append(chat(n, n));
        auto vm = make();
        QCOMPARE(vm->chatLists()->recentChats().size(), 20);
        QCOMPARE(numbers(vm->chatLists()->recentChats()).first(), 25);
        // Of 25 chats the newest 20 are 25 down to 6; 5 to 1 are cut off.
        QCOMPARE(numbers(vm->chatLists()->recentChats()).last(), 6);
    }

    // The program's start reads the store only once its first frame is on screen.
    void chatsCanBeReadAfterCreation()
    {
        for (int n = 1; n <= 3; ++n)
            m_store.append(chat(n, n));
        int reads = 0;
        MainViewModel::Services s = services();
        // Copied before the member is replaced and captured by value; calling s.loadAllSessions
        // from inside the new function would not reach the fixture's reader.
        const auto readAll = s.loadAllSessions;
        s.loadAllSessions = [&reads, readAll] {
            ++reads;
            return readAll();
        };
        // With this off, creation leaves the list empty until loadRecentChats() is called.
        s.readChatsAtCreation = false;
        MainViewModel vm(s);
        QCOMPARE(reads, 0);
        QVERIFY(vm.chatLists()->recentChats().isEmpty());
        QSignalSpy changed(&vm, &MainViewModel::recentChatsChanged);
        vm.chatLists()->loadRecentChats();
        // One load costs one read of the store and gives one signal.
        QCOMPARE(reads, 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(numbers(vm.chatLists()->recentChats()), (QList<int>{3, 2, 1}));
    }
    void addRecentChatKeepsTheListInOrder_data()
    {
        QTest::addColumn<int>("stored"); // chats 1..stored, chat n created at n * 10 s
        // The list starts full in the rows with 20 and has room in those with 3, which decides
        // whether adding a chat pushes another out.
        QTest::addColumn<int>("added");
        QTest::addColumn<qint64>("createdSecs");
        QTest::addColumn<bool>("archived");
        QTest::addColumn<QList<int>>("expectedHead");
        QTest::addColumn<int>("expectedSize");
        QTest::newRow("archived is ignored")
            << 3 << 9 << qint64(500) << true << QList<int>{3, 2, 1} << 3;
        // Same id and same creation time as the listed chat 2, so the list keeps its size and
        // order and only the title changes.
        QTest::newRow("listed chat replaced in place")
            << 3 << 2 << qint64(20) << false << QList<int>{3, 2, 1} << 3;
        QTest::newRow("new chat at the front")
            << 3 << 9 << qint64(500) << false << QList<int>{9, 3, 2} << 4;
        // The list would hold 21, so the oldest, chat 1, falls off the end.
        QTest::newRow("new chat with twenty listed")
            << 20 << 99 << qint64(5000) << false << QList<int>{99, 20, 19} << 20;
        // Second -5 is before chat 1 at second 10, so the new chat lands in place 21 and is cut
        // off again.
        QTest::newRow("older than every listed chat sorts last and is dropped")
            << 20 << 99 << qint64(-5) << false << QList<int>{20, 19, 18} << 20;
    }

    void addRecentChatKeepsTheListInOrder()
    {
        QFETCH(int, stored);
        QFETCH(int, added);
        QFETCH(qint64, createdSecs);
        QFETCH(bool, archived);
        QFETCH(QList<int>, expectedHead);
        QFETCH(int, expectedSize);
        for (int n = 1; n <= stored; ++n)
            m_store.append(chat(n, n * 10));
        auto vm = make();
        // Archiving comes after creation but before the spy, so a list change of its own is not
        // counted.
        if (archived)
            vm->archiveChat(uuid(added));
        QSignalSpy listChanged(vm.get(), &MainViewModel::recentChatsChanged);
        vm->chatLists()->addRecentChat(chat(added, createdSecs, QStringLiteral("Renamed")));
        QCOMPARE(numbers(vm->chatLists()->recentChats()).mid(0, 3), expectedHead);
        QCOMPARE(vm->chatLists()->recentChats().size(), expectedSize);
        // An archived chat is turned away before the list is touched. One that is sorted in and
        // then dropped still counts as a change and gives a signal.
        QCOMPARE(listChanged.size(), archived ? 0 : 1);
        const QList<int> listed = numbers(vm->chatLists()->recentChats());
        QCOMPARE(listed.count(added), (archived || createdSecs < 0) ? 0 : 1);
        if (listed.contains(added))
            QCOMPARE(vm->chatLists()->recentChats().at(listed.indexOf(added)).title,
                     QStringLiteral("Renamed"));
    }

    void pinningBringsBackAnArchivedChat()
    {
        m_store = {chat(1, 10), chat(2, 20)};
        auto vm = make();
        vm->archiveChat(uuid(1));
        QCOMPARE(numbers(vm->chatLists()->recentChats()), QList<int>{2});
        // Pinning also takes the archive mark away, so a chat is not left with both, and the list
        // is read again to bring it back.
        vm->chatLists()->togglePin(uuid(1));
        QCOMPARE(vm->chatLists()->pinnedChatIDs(), ids({1}));
        QVERIFY(vm->chatLists()->archivedChatIDs().isEmpty());
        // Chat 1 is older but now pinned, so it stands first.
        QCOMPARE(numbers(vm->chatLists()->recentChats()), (QList<int>{1, 2}));
        UserDefaults &suite = *MainViewModel::userDefault();
        QCOMPARE(suite.value("pinnedChatIDs"), QVariant(QVariantList{idText(1)}));
        // The emptied set is stored as an empty list; the key is not removed.
        QCOMPARE(suite.value("archivedChatIDs"), QVariant(QVariantList{}));
        // The QML model has to carry the new mark as well as the new order.
        QCOMPARE(vm->chatLists()->recentChatsModel()->get(0).value("isPinned"), QVariant(true));

        vm->chatLists()->togglePin(uuid(1));
        QVERIFY(vm->chatLists()->pinnedChatIDs().isEmpty());
        // Unpinning does not archive the chat again; it stays listed and falls back to its place
        // by date.
        QCOMPARE(numbers(vm->chatLists()->recentChats()), (QList<int>{2, 1}));
    }

    void archivingTheOpenChatClearsTheSelection()
    {
        m_store = {chat(1, 10), chat(2, 20)};
        auto vm = make();
        vm->openChat(m_store.first());
        // Pinned first, so the archiving below has a pin to remove.
        vm->chatLists()->togglePin(uuid(1));
        vm->setCurrentScreen(AppScreen::Settings);
        // Kept for comparison: a fresh id in the trigger is how the model announces a new empty
        // chat.
        const QUuid trigger = vm->newChatTrigger();

        vm->archiveChat(uuid(2)); // another chat: the selection stays
        QCOMPARE(vm->selectedChat()->id, uuid(1));
        QCOMPARE(vm->newChatTrigger(), trigger);

        vm->archiveChat(uuid(1));
        QVERIFY(!vm->selectedChat());
        QVERIFY(vm->newChatTrigger() != trigger);
        // The selection is cleared without leading the user away from the settings screen, unlike
        // newChat().
        QCOMPARE(vm->currentScreen(), AppScreen::Settings);
        QVERIFY(vm->chatLists()->pinnedChatIDs().isEmpty());
        // Archiving moves the id from one set to the other and adds to what was archived earlier.
        QCOMPARE(vm->chatLists()->archivedChatIDs(), ids({1, 2}));
        // Emptied along with the selection, so the setting does not name an archived chat.
        QCOMPARE(vm->preferences()->lastOpenedChatID(), QString());
        QVERIFY(vm->chatLists()->recentChats().isEmpty());
    }

    void archiveAllChatsWritesBothKeysEvenForNone()
    {
        auto vm = make();
        UserDefaults &suite = *MainViewModel::userDefault();
        QVERIFY(!suite.contains("pinnedChatIDs"));
        QSignalSpy listChanged(vm.get(), &MainViewModel::recentChatsChanged);
        // The typed empty list states which kind of argument is meant. No id is given, yet both
        // keys are expected afterwards.
        vm->archiveAllChats(QList<QUuid>{});
        QCOMPARE(suite.value("pinnedChatIDs"), QVariant(QVariantList{}));
        QCOMPARE(suite.value("archivedChatIDs"), QVariant(QVariantList{}));
        // Told after the archive's own wait for the file: the lists have taken the marks.
        bool written = false;
        suite.whenWritten(vm.get(), [&written](bool) { written = true; });
        // The callback comes later through the event loop, which QTRY_VERIFY runs while it waits.
        QTRY_VERIFY(written);
        QCOMPARE(listChanged.size(), 0); // no chat left the list: it is not read again
    }

    void removeChatFlagsLeavesTheListToTheCaller()
    {
        m_store = {chat(1, 10), chat(2, 20)};
        auto vm = make();
        vm->chatLists()->togglePin(uuid(1));
        vm->archiveChat(uuid(2));
        // Only chat 1 at this point, since chat 2 is archived.
        const QList<int> before = numbers(vm->chatLists()->recentChats());
        vm->chatLists()->removeChatFlags(uuid(1));
        vm->chatLists()->removeChatFlags(uuid(2));
        QVERIFY(vm->chatLists()->pinnedChatIDs().isEmpty() &&
                vm->chatLists()->archivedChatIDs().isEmpty());
        // Chat 2 has lost its archive mark and could be listed again, but it stays out until the
        // caller loads the list.
        QCOMPARE(numbers(vm->chatLists()->recentChats()), before);
        QCOMPARE(MainViewModel::userDefault()->value("archivedChatIDs"), QVariant(QVariantList{}));
    }

    void chatFlagsSurviveARestart()
    {
        m_store = {chat(1, 10), chat(2, 20), chat(3, 30)};
        auto vm = make();
        vm->chatLists()->togglePin(uuid(1));
        vm->archiveChat(uuid(2));
        // The sets have to come from the files now, as the model that held them is gone.
        vm = relaunch(vm);
        QCOMPARE(vm->chatLists()->pinnedChatIDs(), ids({1}));
        QCOMPARE(vm->chatLists()->archivedChatIDs(), ids({2}));
        // The stored marks shape the first list too: chat 1 leads by its pin, and chat 2 is
        // missing.
        QCOMPARE(numbers(vm->chatLists()->recentChats()), (QList<int>{1, 3}));
        QVERIFY(!vm->selectedChat()); // every launch opens on an empty chat
    }

    void malformedStoredFlagsAreSkipped()
    {
        UserDefaults &suite = *MainViewModel::userDefault();
        // Bad elements are skipped one by one. Lower case is accepted, while the id in braces is
        // refused although QUuid could parse it, so 1 and 2 remain.
        suite.setValue("pinnedChatIDs",
                       QVariantList{idText(1), QStringLiteral("not a uuid"), idText(2).toLower(),
                                    QStringLiteral("{") + idText(3) + QStringLiteral("}")});
        suite.setValue("archivedChatIDs", idText(4)); // a string, not an array
        auto vm = make();
        QCOMPARE(vm->chatLists()->pinnedChatIDs(), ids({1, 2}));
        QVERIFY(vm->chatLists()->archivedChatIDs().isEmpty());

        // An element that is not a string discards the whole array, so the valid id 5 is lost too.
        // Badly formed strings, as above, cost only themselves.
        suite.setValue("archivedChatIDs", QVariantList{idText(5), 7}); // not only strings
        vm = relaunch(vm);
        QVERIFY(vm->chatLists()->archivedChatIDs().isEmpty());
    }

    void theLockStopsOpeningAndStartingChats()
    {
        m_store = {chat(1, 10), chat(2, 20)};
        auto vm = make();
        vm->openChat(m_store.at(0));
        vm->setCurrentScreen(AppScreen::Projects);
        // Locked after chat 1 was opened, so there is a selection that the refused calls could
        // disturb.
        vm->setChatInteractionLocked(true);
        const QUuid trigger = vm->newChatTrigger();
        QSignalSpy selected(vm.get(), &MainViewModel::selectedChatChanged);
        QSignalSpy triggered(vm.get(), &MainViewModel::newChatTriggerChanged);

        // The three ways to leave the open chat: by object, by id text and by starting a new one.
        // The lock has to hold in each.
        vm->openChat(m_store.at(1));
        vm->openChat(idText(2));
        vm->newChat();
        QCOMPARE(vm->selectedChat()->id, uuid(1));
        QCOMPARE(vm->newChatTrigger(), trigger);
        QCOMPARE(vm->currentScreen(), AppScreen::Projects);
        // The stored id must not run ahead to chat 2 when the opening is refused.
        QCOMPARE(vm->preferences()->lastOpenedChatID(), idText(1));
        // Both are announced at every assignment: none happened.
        QCOMPARE(selected.size(), 0);
        QCOMPARE(triggered.size(), 0);

        // Everything else still acts: archiving the open chat clears the selection.
        vm->archiveChat(uuid(1));
        QVERIFY(!vm->selectedChat());

        vm->setChatInteractionLocked(false);
        vm->openChat(idText(2));
        QCOMPARE(vm->selectedChat()->id, uuid(2));
        // Opening a chat also moves from the projects screen to the chat screen, which the lock
        // had prevented above.
        QCOMPARE(vm->currentScreen(), AppScreen::NewChat);
        QCOMPARE(vm->preferences()->lastOpenedChatID(), idText(2));
        vm->newChat();
        QVERIFY(!vm->selectedChat());
        QVERIFY(vm->newChatTrigger() != trigger);
        QCOMPARE(vm->preferences()->lastOpenedChatID(), QString());
    }

    // A chat opened by id is the stored one, messages and all. A listed chat the store does
    // not give (a failed read) does not open: its list entry has no messages, so the screen
    // would show none and the next send would save over the stored ones.
    void openingByIdReadsTheStoredChat()
    {
        // Two more than the list holds, so chats 1 and 2 are stored but not listed.
        for (int n = 1; n <= 22; ++n) {
            m_store.append(chat(n, n));
            m_store.last().messages = {ChatMessage{}};
        }
        auto vm = make();
        vm->openChat(idText(1)); // not among the 20 recent chats, but stored
        QCOMPARE(vm->selectedChat()->id, uuid(1));
        // The message shows that the chat came whole from loadSession.
        QCOMPARE(vm->selectedChat()->messages.size(), 1);
        // An unknown id and a text that is no id are both ignored, and the open chat stays.
        vm->openChat(idText(77)); // unknown
        vm->openChat(QStringLiteral("garbage"));
        QCOMPARE(vm->selectedChat()->id, uuid(1));
        QCOMPARE(vm->property("selectedChatID").toString(), idText(1));

        m_storeReadFails = true;
        vm->setCurrentScreen(AppScreen::Settings);
        QSignalSpy selected(vm.get(), &MainViewModel::selectedChatChanged);
        vm->openChat(idText(22)); // listed
        // The failed read must not even reassign the same chat, as every assignment is announced.
        QCOMPARE(selected.size(), 0);
        QCOMPARE(vm->selectedChat()->id, uuid(1));
        QCOMPARE(vm->currentScreen(), AppScreen::Settings);
    }

    void menuBarOpeningDropsAVanishedSelection()
    {
        m_store = {chat(1, 10), chat(2, 20)};
        auto vm = make();
        vm->openChat(m_store.at(0));
        m_store.removeFirst(); // deleted behind the state object's back
        vm->setCurrentScreen(AppScreen::Settings);
        vm->prepareStateForMenuBarOpen();
        // The check runs only on the chat screen, so the vanished chat stays selected here.
        QCOMPARE(vm->selectedChat()->id, uuid(1)); // not on the chat screen: nothing

        vm->setCurrentScreen(AppScreen::NewChat);
        const QUuid trigger = vm->newChatTrigger();
        // After the removal above, position 0 holds chat 2.
        vm->openChat(m_store.at(0));
        vm->prepareStateForMenuBarOpen(); // still stored: nothing
        QCOMPARE(vm->selectedChat()->id, uuid(2));
        // Neither opening a stored chat nor finding it still there renews the trigger; that is
        // kept for an empty chat.
        QCOMPARE(vm->newChatTrigger(), trigger);

        m_store.clear();
        vm->prepareStateForMenuBarOpen();
        QVERIFY(!vm->selectedChat());
        // The selection's chat is gone, so the model goes over to a new empty one, trigger
        // included.
        QVERIFY(vm->newChatTrigger() != trigger);
    }

    void theSharedInstanceListsTheStoredChats()
    {
        // The controller is replaced before the store and the shared model are first used here, so
        // both work on this test's data.
        PersistenceController::setSharedForTesting(std::make_unique<PersistenceController>(true));
        ChatDataService &store = ChatDataService::shared();
        for (int n = 1; n <= 3; ++n)
            store.saveSession(uuid(n), QStringLiteral("Stored %1").arg(n), {},
                              QDateTime::fromSecsSinceEpoch(1700000000 + n), std::nullopt);
        MainViewModel *vm = &MainViewModel::shared();
        QCOMPARE(&MainViewModel::shared(), vm);
        QCOMPARE(numbers(vm->chatLists()->recentChats()), (QList<int>{3, 2, 1}));
        // The store does not tell the model, so chat 3 stays in the list until loadRecentChats()
        // reads it again.
        store.deleteSession(uuid(3));
        vm->openChat(idText(2));
        vm->openChat(idText(3)); // gone from the store, but still listed: nothing opens
        QCOMPARE(vm->selectedChat()->id, uuid(2));
        vm->chatLists()->loadRecentChats();
        QCOMPARE(numbers(vm->chatLists()->recentChats()), (QList<int>{2, 1}));
        // The test ends the shared model itself, and does so before the persistence it reads from
        // is reset.
        delete vm;
        PersistenceController::resetSharedForTesting();
    }

    // --- QML ---------------------------------------------------------------------------------

    void qmlBindingsFollowPreferencesAndValues()
    {
        m_store = {chat(1, 10, QStringLiteral("First chat"))};
        auto vm = make();
        // Has to come before the QML is loaded, so that the name MainViewModel in its bindings
        // leads to this object.
        MainViewModel::setShared(vm.get());
        // Declared after vm and therefore destroyed before it, so the bindings do not outlive the
        // object they read.
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText(
            "import QtQuick\nimport Lanternfox\n"
            "Item {\n"
            "    property bool onNewChat: MainViewModel.currentScreen === AppScreen.NewChat\n"
            "    property bool menuBar: MainViewModel.preferences.showMenuBar\n"
            "    property bool overlay: MainViewModel.isAnyOverlayPresented\n"
            "    property string firstTitle: MainViewModel.chatLists.recentChats.count > 0\n"
            "        ? MainViewModel.chatLists.recentChats.get(0).title : ''\n"
            "    property bool moveDialog: ProjectViewModel.showMoveChatDialog\n"
            "    property bool dark: MainViewModel.preferences.selectedAppearanceMode === AppearanceMode.Dark\n"
            "    function goToSettings() { MainViewModel.currentScreen = AppScreen.Settings }\n"
            "}\n");
        // A null root means the text did not load; the host's error text says why.
        QVERIFY2(root, qPrintable(host.lastError()));
        QVERIFY(root->property("onNewChat").toBool());
        QCOMPARE(root->property("firstTitle").toString(), QStringLiteral("First chat"));
        QVERIFY(root->property("menuBar").toBool());
        QVERIFY(root->property("dark").toBool());

        vm->preferences()->setShowMenuBar(false);
        // Checked without waiting: the notify signal updates the binding within the setter call.
        QVERIFY(!root->property("menuBar").toBool());
        vm->preferences()->setSelectedAppearanceMode(AppearanceMode::Light);
        QVERIFY(!root->property("dark").toBool());
        vm->preferences()->setHasAcknowledgedOnboarding(true);
        // The welcome was the only overlay up, so acknowledging it turns the combined flag off and
        // leaves a clean start for the move dialog.
        QVERIFY(!root->property("overlay").toBool());
        // One flag of the projects model must reach two bindings: its own, and the main model's
        // combined overlay flag.
        ProjectViewModel::shared().setShowMoveChatDialog(true);
        QVERIFY(root->property("moveDialog").toBool());
        QVERIFY(root->property("overlay").toBool());
        // The opposite direction: QML writes the property, and both the C++ getter and the
        // onNewChat binding must follow.
        QMetaObject::invokeMethod(root, "goToSettings");
        QCOMPARE(vm->currentScreen(), AppScreen::Settings);
        QVERIFY(!root->property("onNewChat").toBool());
        // The shared pointer does not own vm, which is destroyed at the end of this test, so it is
        // withdrawn first.
        MainViewModel::setShared(nullptr);
    }
};

LANTERNFOX_TEST_MAIN(TestMainViewModel)
#include "tst_MainViewModel.moc"
