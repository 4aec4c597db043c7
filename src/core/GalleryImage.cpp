/*
 * Converts a gallery item to its stored record and back. URLs are written as fully encoded text
 * and parsed again by urlFrom, and the style travels as its raw value, so stored text that no
 * longer parses comes back as none rather than as an error. References keep their order.
 */
#include "GalleryImage.h"

namespace {

std::optional<QUrl> urlFrom(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

PersistedGeneratedImage GalleryImage::persistedRecord() const
{
    PersistedGeneratedImage record;
    record.id = id;
    record.createdAt = createdAt;
    record.originalPrompt = originalPrompt;
    record.finalPrompt = prompt;
    // No style is stored as empty text, which matches no raw value, so fromRecord reads it as no
    // style again.
    record.styleRawValue = style ? ImageStyle::rawValue(*style) : QString();
    record.outputURL = outputURL ? outputURL->toString(QUrl::FullyEncoded) : QString();
    for (const GalleryReferenceImage &reference : referenceImages) {
        PersistedGeneratedImageReference stored;
        if (reference.localURL)
            stored.localURL = reference.localURL->toString(QUrl::FullyEncoded);
        stored.publicURL = reference.publicURL;
        record.references.append(stored);
    }
    record.generationID = generationID;
    record.generationStatus = generationStatus;
    record.generationTime = generationTime;
    record.fetchResultURL = fetchResultURL;
    return record;
}

GalleryImage GalleryImage::fromRecord(const PersistedGeneratedImage &record)
{
    GalleryImage item;
    item.id = record.id;
    item.createdAt = record.createdAt;
    item.originalPrompt = record.originalPrompt;
    item.prompt = record.finalPrompt;
    item.style = ImageStyle::fromRawValue(record.styleRawValue);
    item.outputURL = urlFrom(record.outputURL);
    // Derived from the stored list: an item with the flag set but no reference entries comes back
    // with false.
    item.hasReferences = !record.references.isEmpty();
    for (const PersistedGeneratedImageReference &stored : record.references) {
        GalleryReferenceImage reference;
        reference.localURL = urlFrom(stored.localURL);
        reference.publicURL = stored.publicURL;
        item.referenceImages.append(reference);
    }
    item.generationID = record.generationID;
    item.generationStatus = record.generationStatus;
    item.generationTime = record.generationTime;
    item.fetchResultURL = record.fetchResultURL;
    return item;
}
