#pragma once

#include "ImageGenerationError.h"
#include "ImageGenerationResult.h"
#include "ModelsLabEnvelope.h"
#include "core/GalleryImage.h"
#include "core/ImageStyle.h"
#include "core/ReferenceImage.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The image screen's operations that need no state: the rules of the backend's answers, the
// intake of reference images into the local image store and the naming of saved images.
// The intake's checks and copies may run on a worker thread; the rest is main thread only.
namespace ImageGenerationAPI {

inline constexpr int maxReferenceImages = 4;
inline constexpr qint64 maxReferenceFileBytes = 20'971'520;
inline constexpr int requestTimeoutMs = 60'000;
// A whole request, however its bytes trickle in.
inline constexpr int requestDeadlineMs = 120'000;
// The backend's JSON answers, and a generated picture (one that decodes within the 1 GiB
// image limit is far smaller than this).
inline constexpr qint64 maxAnswerBytes = qint64(4) * 1024 * 1024;
inline constexpr qint64 maxImageBytes = qint64(256) * 1024 * 1024;
// A 2xx answer that is no envelope is shown by its start only.
inline constexpr qsizetype maxUnwrappedAnswerLength = 200;
inline constexpr int pollAttempts = 20;
inline constexpr int defaultPollIntervalMs = 5'000;
inline constexpr const char *uploadPath = "/prod/upload";
inline constexpr const char *generatePath = "/prod/generate/imageArraytoimage";
inline constexpr const char *fetchPath = "/prod/ml/fetchJobStatus";
inline constexpr const char *defaultBaseName = "mirelo-image";

// --- the run ------------------------------------------------------------------------------
QString promptByAppendingStyle(const QString &prompt, std::optional<ImageStyle::Value> style);

// --- the backend's wire -------------------------------------------------------------------
// {"prompt", "samples": 1, "enhance_prompt": false[, "init_image", "strength": 0.7]} in this
// order; the last two only with at least one URL.
QByteArray generateRequestJson(const QString &prompt, const QStringList &imageURLs);
QByteArray fetchRequestJson(const QString &fetchURL);
// {"data": <cipher text>}; nullopt when the text cannot be encrypted.
std::optional<QByteArray> encryptedBody(const QByteArray &innerJson);
// The answer of the generate or the status endpoint; status 0 means no HTTP answer.
ImageGenerationOutcome<ModelsLabEnvelope> evaluateEncryptedAnswer(int status,
                                                                  const QByteArray &body);
std::optional<QUrl> firstOutputURL(const ModelsLabData &data);
// What a generate answer leads to: a result, the fetch URL to poll, or an error.
struct PollNeeded {
    QString fetchURL;
};
std::variant<ImageGenerationResult, PollNeeded, ImageGenerationError>
evaluateGenerateEnvelope(const ModelsLabEnvelope &envelope);
// One status answer: a result, "still processing" (nullopt inside the variant), or an error.
std::variant<ImageGenerationResult, std::monostate, ImageGenerationError>
evaluateFetchEnvelope(const ModelsLabEnvelope &envelope, const QString &fetchURL);
// Addresses the backend hands out are used only with https and a host; http only while the
// backend itself is a loopback test address; never file: or any other scheme.
bool isAcceptableRemoteURL(const QUrl &url, const QUrl &backendBase);
// An address as stored or received, non-empty and acceptable as above: safe to show.
bool isShowableURL(const QString &url, const QUrl &backendBase);

// --- reference intake and the local image store -------------------------------------------
// "Mirelo/ImageGeneration" in the XDG data folder, created when missing.
ImageGenerationOutcome<QString> imageStoreDirectory();
// The type its name gives; a name without extension is typed by content.
ImageGenerationOutcome<QString> resolveMimeType(const QString &path);
// A copy under a new upper-case UUID name with the source's extension ("png" without one).
ImageGenerationOutcome<QString> copyToLocalImageStore(const QString &path);
ImageGenerationOutcome<QString> copyToTemporaryFile(const QString &path);
// Dropped picture data, written as a temporary PNG in place of the provider's file.
ImageGenerationOutcome<QString> writeTemporaryPng(const QImage &image);
// Checks size, type and picture, then copies the file into the store.
ImageGenerationOutcome<ReferenceImage> prepareReferenceImage(const QString &path);
// The same checks on a stored reference's own file, without a copy.
ImageGenerationOutcome<ReferenceImage> makeReferenceImage(const GalleryReferenceImage &stored);

// --- saving generated images --------------------------------------------------------------
QString baseFileName(const GalleryImage &item);
QString fileExtension(const GalleryImage &item);
std::optional<QString> sniffImageExtension(const QByteArray &data);

} // namespace ImageGenerationAPI
