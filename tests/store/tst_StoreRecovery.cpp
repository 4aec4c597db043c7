#include "TestEnvironment.h"

#include "store/CDChatSession.h"
#include "store/PersistentContainer.h"
#include "store/StoreRecovery.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int chatCount = 2000;

constexpr qint64 pageSize = 4096;

// What chat n's conversation starts with, found in no other chat's.
QByteArray mark(int n)
{
    return "#chat-" + QByteArray::number(n) + ';';
}

// The page of the file that holds chat n's row.
qint64 pageHolding(const QByteArray &file, int n)
{
    const qsizetype at = file.indexOf(mark(n));
    return at < 0 ? -1 : at / pageSize;
}

// The lowest chat on a page.
int firstChatOn(const QByteArray &file, qint64 page)
{
    const QByteArray bytes = file.mid(page * pageSize, pageSize);
    int first = chatCount;
    for (qsizetype at = bytes.indexOf("#chat-"); at >= 0; at = bytes.indexOf("#chat-", at + 1))
        first = qMin(first, bytes.mid(at + 6, bytes.indexOf(';', at) - at - 6).toInt());
    return first;
}

QString makeStore(const QString &path)
{
    PersistentContainer container(QStringLiteral("BrindleDB"), StoreModel::make());
    container.setStoreLocation(path);
    QString error;
    if (!container.loadStore(&error))
        return error;
    ObjectContext &context = container.viewContext();
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    for (int n = 0; n < chatCount; ++n) {
        CDChatSession row = context.insert<CDChatSession>();
        row.setId(QUuid::createUuid());
        row.setTitle(QStringLiteral("chat %1").arg(n));
        row.setCreatedAt(start.addSecs(n));
        row.setMessagesJSON(QByteArray("[{\"text\":\"") + mark(n) + QByteArray(300, 'a' + n % 26) +
                            "\"}]");
    }
    return context.save() ? QString() : context.lastSaveError();
}

// Rows that a lookup by rowid can still read whole: what any recovery could bring back.
int readableByLookup(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, title, createdAt, messagesJSON, projectID FROM CDChatSession "
                       "WHERE rowid = ?1",
                       -1, &stmt, nullptr);
    int readable = 0;
    for (int rowid = 1; stmt && rowid <= chatCount; ++rowid) {
        sqlite3_bind_int64(stmt, 1, rowid);
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_bytes(stmt, 3) > 0 &&
            sqlite3_errcode(db) == SQLITE_ROW)
            ++readable;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return readable;
}

// What copying the readable rows of the store at `source` into a new, empty one at
// `freshPath` gives, and how many chats the new store then holds.
struct Recovery {
    QString error; // the new store's, when it would not open
    StoreRecovery::Result result;
    int storedChats = -1;
};

Recovery recover(const QString &source, const QString &freshPath)
{
    PersistentContainer fresh(QStringLiteral("BrindleDB"), StoreModel::make());
    fresh.setStoreLocation(freshPath);
    Recovery recovery;
    if (!fresh.loadStore(&recovery.error))
        return recovery;
    recovery.result = StoreRecovery::copyReadableRows(source, fresh.database(), fresh.model());
    if (const auto rows = fresh.viewContext().fetch<CDChatSession>(FetchRequest::all()))
        recovery.storedChats = int(rows->size());
    return recovery;
}

} // namespace

class TestStoreRecovery : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // Damaged pages in the middle of the chats' table: reading goes on past each of them,
    // and the rows that could not be read are counted.
    void readsPastDamagedPages_data()
    {
        QTest::addColumn<QList<double>>("damage"); // where in the file a page is overwritten
        QTest::newRow("one page") << QList<double>{0.5};
        QTest::newRow("three pages apart") << QList<double>{0.25, 0.45, 0.65};
        QTest::newRow("three pages together") << QList<double>{0.3, 0.31, 0.32};
        QTest::newRow("the first pages of the table") << QList<double>{0.05, 0.08};
    }

    void readsPastDamagedPages()
    {
        QFETCH(QList<double>, damage);
        QTemporaryDir dir;
        const QString damaged = dir.filePath("damaged.sqlite");
        QCOMPARE(makeStore(damaged), QString());
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 pages = file.size() / pageSize;
        QVERIFY(pages > 100);
        // Where the table's pages fall differs from store to store: a page that held only an
        // index is followed by the next until the damage reaches the chats themselves.
        int readable = chatCount;
        for (qint64 shift = 0; shift < 20 && readable == chatCount; ++shift) {
            for (double at : damage) {
                QVERIFY(file.seek((qint64(pages * at) + shift) * pageSize));
                file.write(QByteArray(pageSize, '\xA5'));
            }
            file.flush();
            readable = readableByLookup(damaged);
        }
        file.close();
        QVERIFY(readable < chatCount);

        const Recovery recovery = recover(damaged, dir.filePath("fresh.sqlite"));
        QVERIFY2(recovery.error.isEmpty(), qPrintable(recovery.error));
        const StoreRecovery::Result &result = recovery.result;
        QVERIFY2(
            result.chatCount >= readable,
            qPrintable(QStringLiteral("%1 of %2 readable").arg(result.chatCount).arg(readable)));
        QVERIFY(result.lostChatCount > 0);
        // No chat was ever deleted: each rowid is a chat, read or counted as lost.
        QCOMPARE(result.chatCount + result.lostChatCount, chatCount);
        QCOMPARE(recovery.storedChats, result.chatCount);
    }

    // Damage at the end of the chats' table, where no readable row follows to count the lost
    // rowids up to: the rows the table's indexes list past the last one read are lost (the
    // last page's rows were once counted as one, leaving the others in neither count).
    void damageAtTheTablesEndIsCounted_data()
    {
        QTest::addColumn<QList<int>>("pages"); // 0: the page of the last chat; 1: the one before
        QTest::newRow("the last page") << QList<int>{0};
        QTest::newRow("the page before the last") << QList<int>{1};
        QTest::newRow("the last two pages") << QList<int>{0, 1};
    }

    void damageAtTheTablesEndIsCounted()
    {
        QFETCH(QList<int>, pages);
        QTemporaryDir dir;
        const QString damaged = dir.filePath("damaged.sqlite");
        QCOMPARE(makeStore(damaged), QString());
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        // The table's pages, found by the mark each chat's conversation carries.
        const qint64 last = pageHolding(bytes, chatCount - 1);
        const qint64 beforeLast = pageHolding(bytes, firstChatOn(bytes, last) - 1);
        QVERIFY(last > 0 && beforeLast > 0 && beforeLast != last);
        for (const int which : pages) {
            QVERIFY(file.seek((which == 0 ? last : beforeLast) * pageSize));
            file.write(QByteArray(pageSize, '\xA5'));
        }
        file.close();
        const int readable = readableByLookup(damaged);
        QVERIFY(readable < chatCount - 1); // the last page holds more than one chat

        const Recovery recovery = recover(damaged, dir.filePath("fresh.sqlite"));
        QVERIFY2(recovery.error.isEmpty(), qPrintable(recovery.error));
        const StoreRecovery::Result &result = recovery.result;
        QCOMPARE(result.chatCount, readable);
        QCOMPARE(result.lostChatCount, chatCount - readable);
    }

    // A page of chats between two damaged places that the search for the next readable row,
    // at doubling distances, steps over: the read back down from the row it found stops at the
    // second place, and the short gap left is read row by row.
    void aPageBetweenTwoDamagedPlacesIsKept()
    {
        QTemporaryDir dir;
        const QString damaged = dir.filePath("damaged.sqlite");
        QCOMPARE(makeStore(damaged), QString());
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        // The table's pages in the order of their chats, from the middle on.
        QList<qint64> pages;
        for (int n = chatCount / 2; n < chatCount && pages.size() < 30; ++n)
            if (const qint64 page = pageHolding(bytes, n); pages.isEmpty() || pages.last() != page)
                pages.append(page);
        const int lastRead = firstChatOn(bytes, pages.at(0)) - 1;
        const auto pageAt = [&](int distance) {
            return pages.indexOf(pageHolding(bytes, lastRead + distance));
        };
        // Damaged: the first two pages and those from the fourth to the one 64 chats on; no
        // distance the search tries up to there falls on the third, and 128 falls past them.
        const int kept = 2;
        const int lastDamaged = pageAt(64);
        QVERIFY(lastDamaged > kept + 1 && pageAt(128) > lastDamaged);
        for (int distance = 1; distance <= 64; distance *= 2)
            QVERIFY(pageAt(distance) != kept);
        for (int page = 0; page <= lastDamaged; ++page) {
            if (page == kept)
                continue;
            QVERIFY(file.seek(pages.at(page) * pageSize));
            file.write(QByteArray(pageSize, '\xA5'));
        }
        file.close();
        const int readable = readableByLookup(damaged);

        const Recovery recovery = recover(damaged, dir.filePath("fresh.sqlite"));
        QVERIFY2(recovery.error.isEmpty(), qPrintable(recovery.error));
        QCOMPARE(recovery.result.chatCount, readable);
        QCOMPARE(recovery.result.chatCount + recovery.result.lostChatCount, chatCount);
    }

    void anUndamagedStoreLosesNothing()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("whole.sqlite");
        QCOMPARE(makeStore(source), QString());
        const Recovery recovery = recover(source, dir.filePath("fresh.sqlite"));
        QVERIFY2(recovery.error.isEmpty(), qPrintable(recovery.error));
        QCOMPARE(recovery.result.chatCount, chatCount);
        QCOMPARE(recovery.result.lostChatCount, 0);
    }
};

LANTERNFOX_TEST_MAIN(TestStoreRecovery)
#include "tst_StoreRecovery.moc"
