/*
 * Saves, lists and deletes generated image records by passing each call to the shared record
 * store, which works on the main context's rows.
 */
#include "ImageGenerationDataService.h"

#include "CDGeneratedImage.h"
#include "DetailsRecordStore.h"

using Store = DetailsRecordStore<CDGeneratedImage, PersistedGeneratedImage>;

void ImageGenerationDataService::save(const PersistedGeneratedImage &record)
{
    Store::save(record);
}

QList<PersistedGeneratedImage> ImageGenerationDataService::loadAll() const
{
    return Store::loadAll();
}

void ImageGenerationDataService::deleteRecords(const QSet<QUuid> &ids)
{
    Store::deleteRecords(ids);
}
