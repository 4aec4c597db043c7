#pragma once

#include "core/PersistedArtifactHistoryItem.h"

#include <QList>
#include <QSet>
#include <QUuid>

// Saves, loads and deletes artifact-tool history in the object store, one CDArtifactHistoryItem row
// per record with the record's JSON as the source of truth. Stateless; main thread only; used by
// the artifact tools' engine. Failures are absorbed and never reported.
class ArtifactHistoryDataService {
public:
    // Inserts the record, or replaces the stored one with the same id, then saves. A record
    // without an id or a valid date is not stored: its row could never be saved.
    void save(const PersistedArtifactHistoryItem &record);
    // Every readable record, newest first; rows without JSON or with unreadable JSON are
    // skipped (and left in the store).
    QList<PersistedArtifactHistoryItem> loadAll() const;
    // Removes the rows of these records and saves once; an empty set touches nothing.
    void deleteRecords(const QSet<QUuid> &ids);
    // Removes every record.
    void deleteAll();
};
