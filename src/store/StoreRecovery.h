#pragma once

#include "StoreModel.h"

#include <QString>

class SqliteDatabase;

// Rescues what can still be read from a damaged store file. The damaged file is moved aside
// (never deleted), a fresh store takes its place, and every row SQLite can still read from a
// table of the model is copied into it, column by column where both have the column, reading
// past damaged pages by rowid ranges.
class StoreRecovery {
public:
    struct Result {
        QString damagedPath; // where the damaged file now lies
        int chatCount = 0;   // chats in the fresh store after the copy
        int rowCount = 0;    // rows of all tables copied
        // Rows that could not be read: the rowids skipped between readable rows (at most what
        // was lost, as deleted rows leave gaps too) and, for damage at a table's end, the rows
        // an index of the table lists past the last one read (one when no index can be read).
        int lostChatCount = 0;
        int lostRowCount = 0;
    };

    // Renames the file and its "-wal" and "-shm" companions to a free name beside it
    // ("BrindleDB.damaged-<time>.sqlite"). Returns the new path, empty on failure.
    static QString setAside(const QString &path, QString *error);

    // Copies the readable rows of the file at damagedPath into target (open, with the
    // model's tables), in one transaction.
    static Result copyReadableRows(const QString &damagedPath, SqliteDatabase &target,
                                   const StoreModel &model);
};
