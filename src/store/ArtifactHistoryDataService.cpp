/*
 * Passes each call to the static functions of one record store template, bound here to the
 * history's row and record types.
 */
#include "ArtifactHistoryDataService.h"

#include "CDArtifactHistoryItem.h"
#include "DetailsRecordStore.h"

using Store = DetailsRecordStore<CDArtifactHistoryItem, PersistedArtifactHistoryItem>;

void ArtifactHistoryDataService::save(const PersistedArtifactHistoryItem &record)
{
    Store::save(record);
}

QList<PersistedArtifactHistoryItem> ArtifactHistoryDataService::loadAll() const
{
    return Store::loadAll();
}

void ArtifactHistoryDataService::deleteRecords(const QSet<QUuid> &ids)
{
    Store::deleteRecords(ids);
}

void ArtifactHistoryDataService::deleteAll()
{
    // Removes by a request matching every row, so no ids are needed.
    Store::remove(FetchRequest::all());
}
