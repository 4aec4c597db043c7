#pragma once

#include "NumberedChats.h"
#include "store/PersistenceController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <sqlite3.h>

// Helpers shared by the store tests: dates, a second raw connection to the store file,
// and re-running the test binary as a child process on the same folders.
namespace StoreTest {

inline QDateTime at(int hour, int minute = 0, int msec = 0)
{
    return QDateTime(QDate(2024, 5, 17), QTime(hour, minute, 0, msec), Qt::UTC);
}

using NumberedChats::uuid;

// Stored JSON written with single quotes: json("{'a':1}").
inline QByteArray json(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

// How many saves the shared store's main context has committed.
inline qint64 saves()
{
    return PersistenceController::shared().viewContext().committedSaveCount();
}

// A fresh on-disk store folder for this test function.
inline void wipeDataFolder()
{
    PersistenceController::resetSharedForTesting();
    QDir(PersistenceController::applicationSupportFolder()).removeRecursively();
    QDir().mkpath(PersistenceController::applicationSupportFolder());
}

inline void useInMemoryStore()
{
    PersistenceController::setSharedForTesting(std::make_unique<PersistenceController>(true));
}

// A plain second connection to a database file, as another process would have.
class RawConnection {
public:
    explicit RawConnection(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawConnection() { sqlite3_close(m_db); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == 0; }
    // A column (the first unless told) of every row of a query, as text.
    QStringList column(const char *sql, int at = 0)
    {
        QStringList out;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return {QStringLiteral("<error>")};
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.append(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, at))));
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

inline bool isChild(const char *variable)
{
    return qEnvironmentVariableIsSet(variable);
}

// Runs one test function of this binary in a child process sharing our XDG folders.
inline void startChild(QProcess &child, const char *variable, const QString &function,
                       QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    env.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    env.insert(QStringLiteral("LANTERNFOX_TEST_INHERIT_XDG"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {function});
}

} // namespace StoreTest
