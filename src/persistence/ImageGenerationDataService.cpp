/*
 * Stores generated images' records as rows with an id, a creation time and the full record as
 * JSON. Saving inserts or updates by id, loading returns the records newest first, and deleting
 * takes a set of ids; changes are made in the shared view context and written by the store's save.
 */
#include "ImageGenerationDataService.h"

#include "CDGeneratedImage.h"
#include "PersistenceController.h"

void ImageGenerationDataService::save(const PersistedGeneratedImage &record)
{
    // A null id could not tell records apart and an invalid date has no place in the newest-first
    // order, so such a record is ignored silently.
    if (record.id.isNull() || !record.createdAt.isValid())
        return;
    PersistenceController &store = PersistenceController::shared();
    ObjectContext &context = store.viewContext();
    const auto rows = context.fetch<CDGeneratedImage>(FetchRequest::idEquals(record.id));
    // An existing row with this id is updated in place, which keeps repeated saves of one image
    // from piling up.
    CDGeneratedImage row =
        rows && !rows->isEmpty() ? rows->first() : context.insert<CDGeneratedImage>();
    row.setId(record.id);
    row.setCreatedAt(record.createdAt);
    row.setDetailsJSON(record.toJson());
    store.save();
}

QList<PersistedGeneratedImage> ImageGenerationDataService::loadAll() const
{
    ObjectContext &context = PersistenceController::shared().viewContext();
    const auto rows = context.fetch<CDGeneratedImage>(FetchRequest::all().newestFirst());
    QList<PersistedGeneratedImage> records;
    // An empty list can therefore mean a failed fetch as well as no images.
    if (!rows)
        return records;
    records.reserve(rows->size());
    for (const CDGeneratedImage &row : *rows) {
        const auto json = row.detailsJSON();
        if (!json)
            continue;
        // A record that cannot be parsed is left out, while its row stays in the store.
        if (auto record = PersistedGeneratedImage::fromJson(*json))
            records.append(std::move(*record));
    }
    return records;
}

void ImageGenerationDataService::deleteRecords(const QSet<QUuid> &ids)
{
    // With nothing to delete, neither a fetch nor a save is made.
    if (ids.isEmpty())
        return;
    PersistenceController &store = PersistenceController::shared();
    ObjectContext &context = store.viewContext();
    const auto rows = context.fetch<CDGeneratedImage>(FetchRequest::idIn(ids.values()));
    if (!rows)
        return;
    for (const CDGeneratedImage &row : *rows)
        context.remove(row);
    store.save();
}
