/*
 * Exercises project handling in the chat store through the shared services, on an in-memory store
 * and settings that are reset before each test. Projects are created, renamed, listed and deleted
 * through one service while chats are saved and read back through the other, so the tests see how
 * a change made on one side shows on the other. The archived marks live in the settings, not in
 * the store, and the tests rewrite them between reads to show that counts and lists follow them.
 */
#include "StoreTestSupport.h"
#include "TestEnvironment.h"

#include "core/StoredJsonValues.h"
#include "platform/UserDefaults.h"
#include "store/CDChatSession.h"
#include "store/CDProject.h"
#include "store/ChatDataService.h"
#include "store/ProjectDataService.h"

#include <QApplication>

using namespace StoreTest;

namespace {

// Saves a chat with a single message; its id and title both come from n, so a test can later name
// it as uuid(n) or "chat n".
void addChat(int n, const QDateTime &createdAt, const std::optional<QUuid> &project)
{
    ChatMessage m;
    m.content = QStringLiteral("turn of chat %1").arg(n);
    ChatDataService::shared().saveSession(uuid(n), QStringLiteral("chat %1").arg(n), {m}, createdAt,
                                          project);
}

// Takes a QVariant rather than a list so that tests can also store values of the wrong shape.
void markArchived(const QVariant &value)
{
    UserDefaults::settingsSuite().setValue(QStringLiteral("archivedChatIDs"), value);
}

QStringList titles(const QList<RecentChat> &chats)
{
    QStringList out;
    for (const RecentChat &c : chats)
        out << c.title;
    return out;
}

// Loads the list anew on each call, so a chatCount read through it reflects the store and the
// marks at that moment. Callers that use -> on the result need the project to exist.
std::optional<Project> project(const QUuid &id)
{
    for (const Project &p : ProjectDataService::shared().loadAllProjects()) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

} // namespace

class TestProjectDataService : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        useInMemoryStore();
        // Archived marks left by one test would otherwise lower the chat counts of the next.
        UserDefaults::resetForTesting();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .removeRecursively();
    }

    void namesAreTrimmedAndCut_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("spaces around") << "  Plans  "
                                       << "Plans";
        QTest::newRow("newlines and tabs") << "\n\tPlans\r\n"
                                           << "Plans";
        QTest::newRow("60 letters") << QString(60, 'x') << QString(50, 'x');
        // One family is several QChars but a single character to a reader, so keeping 50 whole
        // repeats shows that the limit counts visible characters, not QChars.
        const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"
                                                 "\xE2\x80\x8D\xF0\x9F\x91\xA7");
        QTest::newRow("60 emoji families") << family.repeated(60) << family.repeated(50);
        // Cutting to 50 before trimming would leave only 45 letters.
        QTest::newRow("cut after trimming")
            << QString(5, ' ') + QString(50, 'y') << QString(50, 'y');
        // A name that trims to nothing is stored empty; the project is still created.
        QTest::newRow("only spaces") << "    "
                                     << "";
    }

    void namesAreTrimmedAndCut()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        ProjectDataService &service = ProjectDataService::shared();
        const QUuid id = service.createProject(given);
        const auto rows = PersistenceController::shared().viewContext().fetch<CDProject>();
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->first().id(), id);
        QCOMPARE(rows->first().name(), stored);
        QVERIFY(qAbs(rows->first().createdAt().secsTo(QDateTime::currentDateTime())) < 60);

        // The detour through another name matters: without it, the name left by createProject
        // would pass the check even if renaming did nothing.
        service.renameProject(id, QStringLiteral("other"));
        service.renameProject(id, given);
        QCOMPARE(project(id)->name, stored);
    }

    void archivedChatsAreLeftOut()
    {
        ProjectDataService &service = ProjectDataService::shared();
        const QUuid p = service.createProject(QStringLiteral("P"));
        // The times run against the order of saving: newest first is 2, 3, 1. Chat 4 is the newest
        // of all but has no project, so it must not be counted.
        addChat(1, at(10), p);
        addChat(2, at(12), p);
        addChat(3, at(11), p);
        addChat(4, at(13), std::nullopt);
        QCOMPARE(project(p)->chatCount, 3);

        // An entry that is text but no id is passed over without spoiling the list: chat 2 still
        // drops out, leaving 3 - 1 = 2.
        markArchived(QVariantList{StoredJsonValues::uuidText(uuid(2)), QStringLiteral("junk")});
        QCOMPARE(project(p)->chatCount, 2);
        const QList<RecentChat> chats = service.loadChats(p);
        QCOMPARE(titles(chats), (QStringList{"chat 3", "chat 1"}));
        for (const RecentChat &c : chats) {
            // The project's list comes without messages, although each chat was saved with one.
            QVERIFY(c.messages.isEmpty());
            QCOMPARE(c.projectID, std::optional<QUuid>(p));
            QVERIFY(c.createdAt.isValid());
        }

        // The marks are read afresh: a lower-case mark counts, unarchiving needs no store change.
        markArchived(QStringList{uuid(3).toString(QUuid::WithoutBraces).toLower()});
        QCOMPARE(titles(service.loadChats(p)), (QStringList{"chat 2", "chat 1"}));
        markArchived(QVariantList{});
        QCOMPARE(project(p)->chatCount, 3);
        // Marks that are not a list of texts count as none.
        markArchived(QVariantList{StoredJsonValues::uuidText(uuid(2)), 5});
        // A single number voids the whole list, the valid mark for chat 2 included, so the count
        // is 3 and not 2.
        QCOMPARE(project(p)->chatCount, 3);
        // A bare text is not taken as a list of one.
        markArchived(StoredJsonValues::uuidText(uuid(2)));
        QCOMPARE(project(p)->chatCount, 3);
        QCOMPARE(service.loadChats(uuid(99)).size(), 0);
    }

    void projectsAreNewestFirst()
    {
        // Rows are inserted directly because createProject stamps the current time. The older one
        // goes in first, so insertion order would fail the checks.
        ObjectContext &context = PersistenceController::shared().viewContext();
        for (int hour : {9, 10}) {
            CDProject row = context.insert<CDProject>();
            row.setId(uuid(hour));
            row.setName(QStringLiteral("at %1").arg(hour));
            row.setCreatedAt(at(hour));
        }
        PersistenceController::shared().save();
        const QList<Project> projects = ProjectDataService::shared().loadAllProjects();
        QCOMPARE(projects.size(), 2);
        QCOMPARE(projects.at(0).name, QStringLiteral("at 10"));
        QCOMPARE(projects.at(1).createdAt, at(9));
    }

    void movingChats()
    {
        ProjectDataService &service = ProjectDataService::shared();
        const QUuid p = service.createProject(QStringLiteral("P"));
        addChat(1, at(10), std::nullopt);
        // Read after the set-up, so only saves made by the three calls below could change it.
        qint64 before = saves();
        service.assignChat(uuid(42), p); // unknown chat
        service.removeChatFromProject(uuid(42));
        service.renameProject(uuid(42), QStringLiteral("x")); // unknown project
        QCOMPARE(saves(), before);

        service.assignChat(uuid(1), uuid(77)); // the project is not checked
        QCOMPARE(ChatDataService::shared().loadSession(uuid(1))->projectID,
                 std::optional<QUuid>(uuid(77)));
        // Assigning replaces the earlier project; no removal is needed in between.
        service.assignChat(uuid(1), p);
        QCOMPARE(project(p)->chatCount, 1);
        // Moving keeps the conversation.
        QCOMPARE(ChatDataService::shared().loadSession(uuid(1))->messages.first().content,
                 QStringLiteral("turn of chat 1"));
        service.removeChatFromProject(uuid(1));
        QCOMPARE(ChatDataService::shared().loadSession(uuid(1))->projectID, std::optional<QUuid>());
        QCOMPARE(project(p)->chatCount, 0);
    }

    void deletingAProject_data()
    {
        QTest::addColumn<bool>("deleteChats");
        QTest::newRow("keeping its chats") << false;
        QTest::newRow("with its chats") << true;
    }

    void deletingAProject()
    {
        QFETCH(bool, deleteChats);
        ProjectDataService &service = ProjectDataService::shared();
        const QUuid p = service.createProject(QStringLiteral("P"));
        const QUuid other = service.createProject(QStringLiteral("Other"));
        addChat(1, at(10), p);
        addChat(2, at(11), p);
        addChat(3, at(12), other);
        // Chat 2 is hidden from its project's count and list, yet deletion has to reach it too.
        markArchived(QVariantList{StoredJsonValues::uuidText(uuid(2))});
        const qint64 before = saves();

        service.deleteProject(p, deleteChats);

        // The project and both of its chats change in one save, so the store never holds half of
        // the deletion.
        QCOMPARE(saves(), before + 1);
        QVERIFY(!project(p));
        QCOMPARE(project(other)->chatCount, 1);
        const QList<RecentChat> chats = ChatDataService::shared().loadAllSessions();
        if (deleteChats) {
            QCOMPARE(titles(chats), QStringList{"chat 3"}); // the archived one went too
        } else {
            QCOMPARE(titles(chats), (QStringList{"chat 3", "chat 2", "chat 1"}));
            // Newest first puts the deleted project's chats at 1 and 2; both are kept but belong
            // to no project.
            QCOMPARE(chats.at(1).projectID, std::optional<QUuid>());
            QCOMPARE(chats.at(2).projectID, std::optional<QUuid>());
            QCOMPARE(chats.at(2).messages.size(), 1);
        }
        // The marks are not the store's to change.
        QCOMPARE(UserDefaults::settingsSuite().array(QStringLiteral("archivedChatIDs")).size(), 1);
    }

    void deletingWhenTheChatsCannotBeFetched()
    {
        ProjectDataService &service = ProjectDataService::shared();
        const QUuid p = service.createProject(QStringLiteral("P"));
        addChat(1, at(10), p);
        ObjectContext &context = PersistenceController::shared().viewContext();
        // Only fetches of chats fail; projects can still be fetched, so the deletion finds its
        // project.
        context.setFaultInjectorForTesting([](ObjectContext::FaultPoint point, StoreEntity e) {
            return point == ObjectContext::FaultPoint::Fetch && e == StoreEntity::ChatSession;
        });
        // A failed fetch shows as a count of 0, not as an error, though the chat is still there.
        QCOMPARE(project(p)->chatCount, 0);
        service.deleteProject(p, true);
        // Lifted before reading back, since loading the chat below needs a working fetch.
        context.setFaultInjectorForTesting({});
        QVERIFY(!project(p));
        QCOMPARE(ChatDataService::shared().loadSession(uuid(1))->projectID,
                 std::optional<QUuid>(p)); // kept, now naming no project
    }
};

LANTERNFOX_TEST_MAIN(TestProjectDataService)
#include "tst_ProjectDataService.moc"
