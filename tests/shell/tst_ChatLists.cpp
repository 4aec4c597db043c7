/*
 * Tests the recent-chats model on its own and then ChatLists, which fills it, against a store held
 * in memory or callbacks that a test supplies. Chats are built from small integers, so ids, ages
 * and expected orders can be written as plain number lists and compared after each load, pin,
 * archive or removal. Pinned and archived marks pass through a settings suite that outlives a
 * single test, so init() clears them first. A second ChatLists over the same services shows what
 * was really saved.
 */
#include "NumberedChats.h"
#include "TestEnvironment.h"

#include "platform/UserDefaults.h"
#include "shell/ChatLists.h"
#include "shell/RecentChatsModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace NumberedChats;

// Repeated numbers collapse into one id, and an empty list gives an empty set, which stands for
// "no marks" in the tables below.
QSet<QUuid> idSet(const QList<int> &numbers)
{
    QSet<QUuid> set;
    for (int n : numbers)
        set.insert(uuid(n));
    return set;
}

// Reads the rows back through the public role, not through the model's own list. The last twelve
// characters of the id text are parsed as a decimal number, so this works only for ids made by
// uuid(n); other tails that are not decimal digits come out as 0.
QList<int> modelNumbers(const RecentChatsModel &model)
{
    QList<int> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(
            model.data(model.index(row), RecentChatsModel::IdRole).toString().right(12).toInt());
    return out;
}

// The rows named by the dataChanged signals seen.
QList<int> changedRows(const QSignalSpy &spy)
{
    // One signal can cover a span: top 0 and bottom 2 add rows 0, 1 and 2. Rows stay in the order
    // announced and repeats are kept, so a row announced twice fails the comparison.
    QList<int> rows;
    for (const QList<QVariant> &signal : spy) {
        const auto top = signal.at(0).value<QModelIndex>();
        const auto bottom = signal.at(1).value<QModelIndex>();
        for (int row = top.row(); row <= bottom.row(); ++row)
            rows.append(row);
    }
    return rows;
}

} // namespace

class TestChatLists : public QObject {
    Q_OBJECT

    QList<RecentChat> m_store; // newest first

    ChatLists::Services services()
    {
        ChatLists::Services s;
        s.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
        // The lambda copies m_store at the time of the call, so chats added after services()
        // returned are seen by the next load.
        s.loadAllSessions = [this] { return m_store; };
        return s;
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        m_store.clear();
        // The suite can be unavailable, hence the null check. Without the removal, marks saved by
        // one test would pin or hide chats in the next.
        if (UserDefaults *suite = UserDefaults::settingsSuiteIfAvailable()) {
            suite->remove(ChatLists::pinnedChatIDsKey);
            suite->remove(ChatLists::archivedChatIDsKey);
        }
    }

    // Rows keep their places: a new list is written over the old one, and only the rows
    // whose values changed, or that were added or taken away at the end, are announced.
    void theModelAnnouncesOnlyWhatChanged_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<QList<int>>("expectedChanged");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::newRow("same list")
            << QList<int>{3, 2, 1} << QList<int>{3, 2, 1} << QList<int>{} << 0 << 0;
        // Compared place by place, row 0 goes from 3 to 4, row 1 from 2 to 3 and row 2 from 1 to
        // 2, and the final 1 is the added row. That makes three changes and one insertion at the
        // end, not an insertion at the front.
        QTest::newRow("one new at the front")
            << QList<int>{3, 2, 1} << QList<int>{4, 3, 2, 1} << QList<int>{0, 1, 2} << 1 << 0;
        QTest::newRow("last one gone")
            << QList<int>{3, 2, 1} << QList<int>{3, 2} << QList<int>{} << 0 << 1;
        // 3 takes row 0 and pushes 5 and 4 to rows 1 and 2, while 2 stays in row 3. The length is
        // the same, so no count change is expected either.
        QTest::newRow("middle one moved up")
            << QList<int>{5, 4, 3, 2} << QList<int>{3, 5, 4, 2} << QList<int>{0, 1, 2} << 0 << 0;
        QTest::newRow("emptied") << QList<int>{2, 1} << QList<int>{} << QList<int>{} << 0 << 2;
        QTest::newRow("filled") << QList<int>{} << QList<int>{2, 1} << QList<int>{} << 2 << 0;
    }

    void theModelAnnouncesOnlyWhatChanged()
    {
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        QFETCH(QList<int>, expectedChanged);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        // Both arguments come from the same number, so a chat that is in both lists has equal
        // values and its row counts as unchanged when it keeps its place.
        const auto chats = [](const QList<int> &ns) {
            QList<RecentChat> out;
            for (int n : ns)
                out.append(chat(n, n));
            return out;
        };
        RecentChatsModel model;
        // The tester watches the model's signals and structure during every change and fails the
        // running test when they break the rules for item models.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The first fill comes before the spies are attached, so its insertions are not counted.
        model.setChats(chats(before), {});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy rowsInserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy rowsRemoved(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy count(&model, &RecentChatsModel::countChanged);
        model.setChats(chats(after), {});
        QCOMPARE(modelNumbers(model), after);
        QCOMPARE(changedRows(changed), expectedChanged);
        int insertedRows = 0;
        // Arguments 1 and 2 are the first and last row, both inclusive, hence the + 1: rows 0 to 1
        // in "filled" count as 2. Summing over the signals leaves open how many signals the rows
        // are split into.
        for (const auto &signal : rowsInserted)
            insertedRows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        int removedRows = 0;
        for (const auto &signal : rowsRemoved)
            removedRows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        QCOMPARE(insertedRows, inserted);
        QCOMPARE(removedRows, removed);
        // The count is announced once however many rows came or went, and not at all when values
        // changed but the length did not.
        QCOMPARE(count.size(), (inserted || removed) ? 1 : 0);
    }

    void theModelsRolesAndRows()
    {
        RecentChatsModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        // A row outside the list gives an empty map.
        QVERIFY(model.get(0).isEmpty());
        RecentChat inProject = chat(2, 20, QStringLiteral("In a project"));
        inProject.projectID = uuid(9);
        // The second argument is the set of pinned ids. Chat 1 is pinned and still stays in row 1:
        // the model marks rows but leaves their order to the caller.
        model.setChats({inProject, chat(1, 10)}, {uuid(1)});
        const QVariantMap first = model.get(0);
        QCOMPARE(first.value("id").toString(), uuid(2).toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(first.value("title").toString(), QStringLiteral("In a project"));
        QCOMPARE(first.value("createdAt").toDateTime(), inProject.createdAt);
        QCOMPARE(first.value("projectID").toString(),
                 uuid(9).toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(first.value("isPinned").toBool(), false);
        // A chat outside any project gives an empty text here, not the text of a null id.
        QCOMPARE(model.get(1).value("projectID").toString(), QString());
        QCOMPARE(model.get(1).value("isPinned").toBool(), true);
        QCOMPARE(model.property("count").toInt(), 2);
        QCOMPARE(model.roleNames().value(RecentChatsModel::IsPinnedRole), QByteArray("isPinned"));
    }

    // Without a store query the list is picked from every chat: archived left out, pinned
    // first, newest first, at most twenty; the marks survive in the settings suite.
    void theListFollowsTheMarks()
    {
        // Prepending keeps m_store newest first, from 25 down to 1.
        for (int n = 1; n <= 25; ++n)
            m_store.prepend(chat(n, n * 10));
        ChatLists lists(services());
        QAbstractItemModelTester tester(lists.recentChatsModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(lists.recentChatsModel()->rowCount(), 0); // loaded on demand
        lists.loadRecentChats();
        QCOMPARE(lists.recentChats().size(), ChatLists::recentChatsLimit);
        QCOMPARE(numbers(lists.recentChats()).first(), 25);

        QSignalSpy pinRows(lists.recentChatsModel(), &QAbstractItemModel::dataChanged);
        // The twenty listed chats are 25 down to 6, so chat 2 is not among them. Pinning has to
        // bring it in from the store and put it ahead of newer chats, without another call to
        // loadRecentChats().
        lists.togglePin(uuid(2));
        QCOMPARE(numbers(lists.recentChats()).mid(0, 3), (QList<int>{2, 25, 24}));
        QVERIFY(!pinRows.isEmpty());
        QCOMPARE(lists.recentChatsModel()->get(0).value("isPinned").toBool(), true);

        lists.markArchived(uuid(25));
        lists.loadRecentChats();
        QCOMPARE(numbers(lists.recentChats()).mid(0, 3), (QList<int>{2, 24, 23}));
        lists.saveChatFlags();

        // A second object over the same suite gets its marks from storage, not from the memory of
        // the first one.
        ChatLists again(services());
        QCOMPARE(again.pinnedChatIDs(), (QSet<QUuid>{uuid(2)}));
        QCOMPARE(again.archivedChatIDs(), (QSet<QUuid>{uuid(25)}));
        QVERIFY(again.isArchived(uuid(25).toString(QUuid::WithoutBraces)));
    }

    // A store that lists the recent chats itself is asked with the marks and the limit.
    void theStoresListIsAskedWithTheMarks()
    {
        ChatLists::Services s = services();
        QSet<QUuid> askedPinned, askedArchived;
        int askedLimit = 0;
        // The store in m_store is empty in this test, so chat 7 can reach the list only through
        // this callback.
        s.loadRecentChats = [&](const QSet<QUuid> &pinned, const QSet<QUuid> &archived, int limit) {
            askedPinned = pinned;
            askedArchived = archived;
            askedLimit = limit;
            return QList<RecentChat>{chat(7, 70)};
        };
        ChatLists lists(s);
        lists.setPinnedChatIDs({uuid(1)});
        lists.setArchivedChatIDs({uuid(2)});
        QSignalSpy listChanged(&lists, &ChatLists::recentChatsChanged);
        lists.loadRecentChats();
        QCOMPARE(askedPinned, QSet<QUuid>{uuid(1)});
        QCOMPARE(askedArchived, QSet<QUuid>{uuid(2)});
        QCOMPARE(askedLimit, ChatLists::recentChatsLimit);
        QCOMPARE(numbers(lists.recentChats()), QList<int>{7});
        // The spy was attached after both marks were set, so the one signal belongs to the load.
        QCOMPARE(listChanged.size(), 1);
    }

    // The first read of the store drops the marks of chats it no longer holds, asking it only
    // about the marked ones, and writes the marks only when it dropped one. A store that
    // cannot tell keeps every mark and is asked again at the next read.
    void marksOfChatsGoneAreDroppedOnce_data()
    {
        QTest::addColumn<QList<int>>("pinnedBefore");
        QTest::addColumn<QList<int>>("archivedBefore");
        QTest::addColumn<std::optional<QList<int>>>("stored"); // none: the store cannot tell
        QTest::addColumn<QList<int>>("pinnedAfter");
        QTest::addColumn<QList<int>>("archivedAfter");
        QTest::addColumn<int>("asked"); // in two reads of the store
        QTest::addColumn<bool>("written");
        using Numbers = QList<int>;
        // The store is asked about 1, 2, 3 and 4 together and knows 1 and 2. Pin 3 and archive
        // mark 4 go, and the second read asks nothing more.
        QTest::newRow("some chats gone")
            << Numbers{1, 3} << Numbers{2, 4} << std::optional<Numbers>(Numbers{1, 2}) << Numbers{1}
            << Numbers{2} << 1 << true;
        QTest::newRow("every chat stored")
            << Numbers{1, 3} << Numbers{2, 4} << std::optional<Numbers>(Numbers{1, 2, 3, 4})
            << Numbers{1, 3} << Numbers{2, 4} << 1 << false;
        // An empty set is still an answer, so all four marks are dropped. In the next row there is
        // no answer at all, and all four stay.
        QTest::newRow("every chat gone")
            << Numbers{1, 3} << Numbers{2, 4} << std::optional<Numbers>(Numbers{}) << Numbers{}
            << Numbers{} << 1 << true;
        // Two reads give two questions, because a missing answer leaves the check open.
        QTest::newRow("store unreadable")
            << Numbers{1, 3} << Numbers{2, 4} << std::optional<Numbers>() << Numbers{1, 3}
            << Numbers{2, 4} << 2 << false;
        // With no marks there is nothing to ask about, so the count stays at 0 even though this
        // store could not have answered.
        QTest::newRow("nothing marked") << Numbers{} << Numbers{} << std::optional<Numbers>()
                                        << Numbers{} << Numbers{} << 0 << false;
    }

    void marksOfChatsGoneAreDroppedOnce()
    {
        QFETCH(QList<int>, pinnedBefore);
        QFETCH(QList<int>, archivedBefore);
        QFETCH(std::optional<QList<int>>, stored);
        QFETCH(QList<int>, pinnedAfter);
        QFETCH(QList<int>, archivedAfter);
        QFETCH(int, asked);
        QFETCH(bool, written);
        ChatLists::Services s = services();
        QList<QSet<QUuid>> questions;
        s.storedChatIDs = [&](const QSet<QUuid> &ids) -> std::optional<QSet<QUuid>> {
            questions.append(ids);
            if (!stored)
                return std::nullopt;
            // The answer is limited to the ids asked about: asked {1, 2, 3, 4} with {1, 2} stored
            // gives {1, 2}.
            return ids & idSet(*stored);
        };
        {
            // The marks are saved by a separate object that is gone before the one under test is
            // built, so that one has to start from the stored marks.
            ChatLists before(services());
            before.setPinnedChatIDs(idSet(pinnedBefore));
            before.setArchivedChatIDs(idSet(archivedBefore));
            before.saveChatFlags();
        }
        UserDefaults *suite = s.settingsSuite;
        QVERIFY(suite);
        // Attached after the setup has saved its marks, so only writes caused by the two loads are
        // seen.
        QSignalSpy writes(suite, &UserDefaults::valueChanged);

        ChatLists lists(s);
        lists.loadRecentChats();
        lists.loadRecentChats();
        QCOMPARE(questions.size(), asked);
        // Pinned and archived ids go out in one question, not in one question for each kind.
        for (const QSet<QUuid> &question : std::as_const(questions))
            QCOMPARE(question, idSet(pinnedBefore) | idSet(archivedBefore));
        QCOMPARE(lists.pinnedChatIDs(), idSet(pinnedAfter));
        QCOMPARE(lists.archivedChatIDs(), idSet(archivedAfter));
        QCOMPARE(!writes.isEmpty(), written);
        // Compares what is in the suite as well as what is in memory, so a mark dropped without
        // being saved would show here.
        ChatLists reread(services());
        QCOMPARE(reread.pinnedChatIDs(), idSet(pinnedAfter));
        QCOMPARE(reread.archivedChatIDs(), idSet(archivedAfter));

        // Once the store has answered, marks set later are the user's own: no read asks again.
        if (stored) {
            // Chat 9 is in none of the stored sets above, so a second check against the store
            // would drop its pin.
            lists.setPinnedChatIDs(idSet({1, 9}));
            lists.loadRecentChats();
            QCOMPARE(questions.size(), asked);
            QCOMPARE(lists.pinnedChatIDs(), idSet({1, 9}));
        }
    }

    // Archiving, deleting and unarchiving change the listed rows by id. The store is read
    // only to fill a full list that lost rows, and then for summaries, never every chat.
    void rowsChangeByIdWithoutReadingEveryChat_data()
    {
        QTest::addColumn<int>("stored");          // chats 1..stored, newer by number
        QTest::addColumn<QList<int>>("archived"); // before the change
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<int>("restored"); // unarchived afterwards; 0 for none
        QTest::addColumn<QList<int>>("listed");
        QTest::addColumn<int>("summaryReads");

        QTest::newRow("a short list loses rows")
            << 5 << QList<int>{} << QList<int>{4, 2} << 0 << QList<int>{5, 3, 1} << 0;
        QTest::newRow("a chat not listed")
            << 5 << QList<int>{} << QList<int>{9} << 0 << QList<int>{5, 4, 3, 2, 1} << 0;
        // The list holds 25 down to 6. Losing 25 leaves nineteen rows, and one read of summaries
        // brings in chat 5.
        QTest::newRow("a full list is filled again")
            << 25 << QList<int>{} << QList<int>{25} << 0
            << QList<int>{24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5}
            << 1;
        // The list starts as 5, 4, 2, 1, and chat 3 goes back between 4 and 2 by its age.
        QTest::newRow("unarchived takes its place")
            << 5 << QList<int>{3} << QList<int>{} << 3 << QList<int>{5, 4, 3, 2, 1} << 0;
        // With chat 1 archived, the twenty rows are already 22 down to 3. Chat 1 is older than all
        // of them and finds no place.
        QTest::newRow("unarchived below a full list stays out")
            << 22 << QList<int>{1} << QList<int>{} << 1
            << QList<int>{22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3}
            << 0;
        // With 21 archived, the list is 22 and then 20 down to 2. Putting 21 back makes twenty-one
        // rows, so chat 2 drops off the end. The row was handed over whole, so no read is needed.
        QTest::newRow("unarchived into a full list pushes the oldest out")
            << 22 << QList<int>{21} << QList<int>{} << 21
            << QList<int>{22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3}
            << 0;
    }

    void rowsChangeByIdWithoutReadingEveryChat()
    {
        QFETCH(int, stored);
        QFETCH(QList<int>, archived);
        QFETCH(QList<int>, removed);
        QFETCH(int, restored);
        QFETCH(QList<int>, listed);
        QFETCH(int, summaryReads);

        for (int n = 1; n <= stored; ++n)
            m_store.prepend(chat(n, n * 10));
        int everyChatReads = 0;
        int reads = 0;
        ChatLists::Services s = services();
        s.loadAllSessions = [&] {
            ++everyChatReads;
            return m_store;
        };
        s.loadRecentChats = [&](const QSet<QUuid> &pinned, const QSet<QUuid> &hidden, int limit) {
            ++reads;
            QList<RecentChat> picked;
            // m_store is newest first, so taking chats until the limit is reached picks the newest
            // ones that are not hidden.
            for (const RecentChat &c : std::as_const(m_store)) {
                if (!hidden.contains(c.id) && !pinned.contains(c.id) && picked.size() < limit)
                    picked.append(c);
            }
            return picked;
        };
        ChatLists lists(s);
        QAbstractItemModelTester tester(lists.recentChatsModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSet<QUuid> hidden;
        for (int n : archived)
            hidden.insert(uuid(n));
        lists.setArchivedChatIDs(hidden);
        lists.loadRecentChats();
        // The first load has used the callback already; from here on only reads caused by the
        // changes count.
        reads = 0;

        QSet<QUuid> gone;
        for (int n : removed) {
            gone.insert(uuid(n));
            hidden.insert(uuid(n));
        }
        // The marks are set before the rows are removed. A refill passes them to the store, which
        // would otherwise hand back the chats just taken away.
        lists.setArchivedChatIDs(hidden);
        lists.removeRecentChats(gone);
        if (restored) {
            hidden.remove(uuid(restored));
            // The mark has to go first, since restoreRecentChat() does not list a chat that is
            // still archived.
            lists.setArchivedChatIDs(hidden);
            lists.restoreRecentChat(chat(restored, restored * 10));
        }
        QCOMPARE(numbers(lists.recentChats()), listed);
        QCOMPARE(modelNumbers(*lists.recentChatsModel()), listed);
        QCOMPARE(reads, summaryReads);
        QCOMPARE(everyChatReads, 0);
    }

    // Stored marks name chats by their id's plain text; anything else names none.
    void storedIdsAreReadOnlyInTheirPlainForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::newRow("upper") << "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0" << true;
        QTest::newRow("lower") << "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0" << true;
        QTest::newRow("braces") << "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}" << false;
        QTest::newRow("short") << "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F" << false;
        QTest::newRow("long") << "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F00" << false;
        // The text keeps its 36 characters, so a length check alone would let it through.
        QTest::newRow("hyphen moved") << "0F1E2D3-C4B5A-6978-8796-A5B4C3D2E1F0" << false;
        QTest::newRow("not hex") << "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1G0" << false;
        // The space stands in for the first digit, which leaves the length and the hyphens right.
        QTest::newRow("space") << " F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0" << false;
        QString otherDigit = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
        // Unicode counts this character as a digit, so a test such as QChar::isDigit() would
        // accept it; only ASCII hex digits may pass.
        otherDigit[0] = QChar(0x0663); // ARABIC-INDIC DIGIT THREE
        QTest::newRow("other digits") << otherDigit << false;
        // Each hyphen becomes a 0, so the length is right and every character is a hex digit. Only
        // a check of the hyphens' places can refuse it.
        QTest::newRow("no hyphens")
            << QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0").replace(u'-', u'0') << false;
        QTest::newRow("empty") << "" << false;
    }

    void storedIdsAreReadOnlyInTheirPlainForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        const std::optional<QUuid> id = ChatLists::parseId(text);
        QCOMPARE(id.has_value(), read);
        // Both letter cases are read, but the text is written back in upper case.
        if (read)
            QCOMPARE(ChatLists::idText(*id), text.toUpper());
    }

    // An archived chat is not brought back by its summary.
    void anArchivedChatIsNotRestored()
    {
        m_store = {chat(2, 20), chat(1, 10)};
        ChatLists lists(services());
        lists.setArchivedChatIDs({uuid(3)});
        lists.loadRecentChats();
        // Chat 3 is newer than both listed chats, so it would show up as the first row if it were
        // let in.
        lists.restoreRecentChat(chat(3, 30));
        QCOMPARE(numbers(lists.recentChats()), (QList<int>{2, 1}));
    }

    // The list holds no conversations: they are read when a chat is opened.
    void addedChatsAreListedWithoutTheirMessages()
    {
        m_store = {chat(2, 20), chat(1, 10)};
        ChatLists lists(services());
        lists.loadRecentChats();
        RecentChat fresh = chat(3, 30, QStringLiteral("Fresh"));
        // One empty message is enough to tell whether the conversation was stripped while the
        // title was kept.
        fresh.messages.append(ChatMessage{});
        lists.addRecentChat(fresh);
        QCOMPARE(numbers(lists.recentChats()), (QList<int>{3, 2, 1}));
        QVERIFY(lists.recentChats().first().messages.isEmpty());
        QCOMPARE(lists.recentChatsModel()->get(0).value("title").toString(),
                 QStringLiteral("Fresh"));
    }

    // The stored marks are the ids' texts in text order, whatever kind of id they are.
    void storedMarksAreInTextOrder()
    {
        QSet<QUuid> ids;
        // The first digits of the fourth group (C, 7, E, 8, 0) change the id's variant bits, and
        // some ids differ in a single late digit. An order taken from the variant or from signed
        // number fields could differ from the text order on such ids.
        for (const char *text :
             {"00000000-0000-0000-0000-000000000000", "FFFFFFFF-0000-0000-0000-000000000000",
              "0A000000-0000-0000-0000-000000000000", "00000000-0000-0000-C000-000000000001",
              "00000000-0000-0000-7000-000000000002", "00000000-0000-0000-E000-000000000000",
              "12345678-9ABC-4DEF-8123-456789ABCDEF", "12345678-9ABC-4DEF-8123-456789ABCDEE",
              "12345678-9ABD-0000-0000-000000000000", "12345678-9ABC-4DF0-0000-000000000000"})
            ids.insert(QUuid::fromString(QLatin1String(text)));
        // Random ids widen the sample. The expected list is built from the set itself, so the test
        // holds for whatever values come up.
        for (int n = 0; n < 200; ++n)
            ids.insert(QUuid::createUuid());
        QStringList expected;
        for (const QUuid &id : std::as_const(ids))
            expected.append(id.toString(QUuid::WithoutBraces).toUpper());
        // The hyphens sit at the same places in every text, so the hex digits decide the order,
        // with 0-9 before A-F.
        expected.sort();
        QCOMPARE(ChatLists::idTexts(ids), expected);
    }
};

LANTERNFOX_TEST_MAIN(TestChatLists)
#include "tst_ChatLists.moc"
