#pragma once

#include "ObjectContext.h"
#include "SqliteDatabase.h"
#include "StoreIntegrityCheck.h"
#include "StoreModel.h"

#include <functional>
#include <memory>

#include <QString>

// The store named "BrindleDB": the model, one SQLite file (or memory) and the one
// main-thread context over it.
class PersistentContainer {
public:
    static QString inMemoryLocation() { return QStringLiteral(":memory:"); }
    // Bytes of the file SQLite maps into memory. Lists and single chats read a few pages,
    // which its page cache serves; a mapping keeps every page it touched resident.
    static constexpr qint64 mmapSize = 0;
    // KiB of pages the connection keeps between reads (SQLite's default is 2,000).
    static constexpr int pageCacheKiB = 256;
    // How long opening the store waits for another connection's hold on the file.
    static constexpr int openingWaitMs = 5000;
    // Called (on the opening's thread) each time an opening finds the file held and waits.
    static void setOpeningWaitWatcherForTesting(std::function<void()> watcher);

    PersistentContainer(const QString &name, StoreModel model);
    PersistentContainer(const PersistentContainer &) = delete;
    PersistentContainer &operator=(const PersistentContainer &) = delete;

    QString name() const { return m_name; }
    const StoreModel &model() const { return m_model; }
    QString storeLocation() const { return m_location; }
    void setStoreLocation(const QString &location) { m_location = location; }

    // Opens the store at storeLocation(): WAL journal, empty tables for a new file, and a
    // check that an existing file's tables fit the model. The file is never changed when
    // it cannot be opened or does not fit.
    // `damaged` tells whether the failure lies in the file itself (not a database, damaged
    // pages, tables that do not fit) rather than in a passing condition (disk full, I/O).
    bool loadStore(QString *error, bool *damaged = nullptr);
    // What the user can mend after a failed loadStore.
    enum class OpeningFault {
        Other,
        DiskFull,
        Unreadable, // the disk (or the file's folder) cannot be read or written
        InUse,      // another program holds the file
    };
    OpeningFault openingFault() const { return m_openingFault; }
    static OpeningFault openingFaultOf(SqliteDatabase::Failure failure);
    // A check of the file started ahead: the next loadStore of that file takes its answer
    // instead of reading every page again, unless it found the file not whole.
    void setCheckedAhead(std::shared_ptr<StoreIntegrityCheck> check)
    {
        m_checkedAhead = std::move(check);
    }

    SqliteDatabase &database() { return m_db; }

    ObjectContext &viewContext() { return m_context; }

private:
    // Whether the file's tables fit the model; an empty file fits and reports isEmpty.
    bool checkTables(bool *isEmpty, QString *error, bool *damaged);
    bool checkIntegrity(QString *error, bool *damaged);
    bool createTables(QString *error);
    // The model's indexes, for a new file and for one made before they existed.
    bool createIndexes(QString *error);

    QString m_name;
    StoreModel m_model;
    QString m_location;
    SqliteDatabase m_db;
    ObjectContext m_context;
    std::shared_ptr<StoreIntegrityCheck> m_checkedAhead;
    OpeningFault m_openingFault = OpeningFault::Other;
};
