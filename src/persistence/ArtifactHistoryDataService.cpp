/*
 * Stores artifact runs as rows holding an id, a creation time and the whole record as JSON. Writes
 * go through the shared controller's view context and end with one save of the store; reads
 * rebuild records from the JSON alone, so the other two columns serve lookup and sorting.
 */
#include "ArtifactHistoryDataService.h"

#include "CDArtifactHistoryItem.h"
#include "PersistenceController.h"

void ArtifactHistoryDataService::save(const PersistedArtifactHistoryItem &record)
{
    // The id finds the row again and the date orders the history, so a record lacking either is
    // dropped without a report.
    if (record.id.isNull() || !record.createdAt.isValid())
        return;
    PersistenceController &store = PersistenceController::shared();
    ObjectContext &context = store.viewContext();
    const auto rows = context.fetch<CDArtifactHistoryItem>(FetchRequest::idEquals(record.id));
    // Reuses the row that already has this id, so saving a record again overwrites it rather than
    // adding a second one.
    CDArtifactHistoryItem row =
        rows && !rows->isEmpty() ? rows->first() : context.insert<CDArtifactHistoryItem>();
    row.setId(record.id);
    row.setCreatedAt(record.createdAt);
    row.setDetailsJSON(record.toJson());
    store.save();
}

QList<PersistedArtifactHistoryItem> ArtifactHistoryDataService::loadAll() const
{
    ObjectContext &context = PersistenceController::shared().viewContext();
    const auto rows = context.fetch<CDArtifactHistoryItem>(FetchRequest::all().newestFirst());
    QList<PersistedArtifactHistoryItem> records;
    // A failed fetch looks the same to the caller as an empty history.
    if (!rows)
        return records;
    records.reserve(rows->size());
    for (const CDArtifactHistoryItem &row : *rows) {
        const auto json = row.detailsJSON();
        // Rows without JSON or with JSON that does not parse are skipped, so one bad row does not
        // hide the rest; the list may be shorter than the fetch.
        if (!json)
            continue;
        if (auto record = PersistedArtifactHistoryItem::fromJson(*json))
            records.append(std::move(*record));
    }
    return records;
}

void ArtifactHistoryDataService::deleteRecords(const QSet<QUuid> &ids)
{
    if (ids.isEmpty())
        return;
    PersistenceController &store = PersistenceController::shared();
    ObjectContext &context = store.viewContext();
    const auto rows = context.fetch<CDArtifactHistoryItem>(FetchRequest::idIn(ids.values()));
    if (!rows)
        return;
    for (const CDArtifactHistoryItem &row : *rows)
        context.remove(row);
    // Saved once after the loop, so the removals are written together.
    store.save();
}

void ArtifactHistoryDataService::deleteAll()
{
    PersistenceController &store = PersistenceController::shared();
    ObjectContext &context = store.viewContext();
    const auto rows = context.fetch<CDArtifactHistoryItem>();
    if (!rows)
        return;
    for (const CDArtifactHistoryItem &row : *rows)
        context.remove(row);
    store.save();
}
