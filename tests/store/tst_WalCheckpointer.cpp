#include "TestEnvironment.h"

#include "store/SqliteDatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

bool openInWalMode(SqliteDatabase &db, const QString &path)
{
    QString error;
    return db.open(path, &error) && db.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
           db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
}

// Rows of 64 KiB, one commit each: about 16 log pages a commit.
bool addRows(SqliteDatabase &db, int from, int count)
{
    sqlite3_stmt *insert =
        db.statement(QStringLiteral("INSERT INTO t(n, payload) VALUES(?, zeroblob(65536))"));
    if (!insert)
        return false;
    for (int n = from; n < from + count; ++n) {
        SqliteDatabase::Reset reset(insert);
        sqlite3_bind_int(insert, 1, n);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return false;
    }
    return true;
}

int rowCount(SqliteDatabase &db)
{
    sqlite3_stmt *count = db.statement(QStringLiteral("SELECT count(*) FROM t"));
    SqliteDatabase::Reset reset(count);
    return sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
}

} // namespace

class TestWalCheckpointer : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // A long log is copied into the file by the checkpointer, not by the commits, and the
    // file then holds every row, also after the connection is closed and opened again.
    void aLongLogIsCopiedBackOffTheCommits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.sqlite"));
        SqliteDatabase db;
        QVERIFY(openInWalMode(db, path));
        db.checkpointInBackground();
        WalCheckpointer *checkpointer = db.checkpointer();
        QVERIFY(checkpointer);
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t(n INTEGER, payload BLOB)")));

        // A short log stays in the log.
        QVERIFY(addRows(db, 0, 10));
        checkpointer->waitForIdle();
        QCOMPARE(checkpointer->copies(), 0);
        const qint64 fileBefore = QFileInfo(path).size();

        // Past the length at which it is copied back: the file takes the rows.
        QVERIFY(addRows(db, 10, 2 * WalCheckpointer::pagesBeforeCopy / 16));
        checkpointer->waitForIdle();
        QVERIFY(checkpointer->copies() >= 1);
        QCOMPARE(checkpointer->failures(), 0);
        QVERIFY(QFileInfo(path).size() > fileBefore + 1000 * 4096);
        const int rows = rowCount(db);
        QCOMPARE(rows, 10 + 2 * WalCheckpointer::pagesBeforeCopy / 16);

        db.close();
        QVERIFY(openInWalMode(db, path));
        QCOMPARE(rowCount(db), rows);
    }

    void aDatabaseInMemoryHasNone()
    {
        SqliteDatabase db;
        QVERIFY(db.open(QStringLiteral(":memory:"), nullptr));
        db.checkpointInBackground();
        QVERIFY(!db.checkpointer());
    }
};

LANTERNFOX_TEST_MAIN(TestWalCheckpointer)
#include "tst_WalCheckpointer.moc"
