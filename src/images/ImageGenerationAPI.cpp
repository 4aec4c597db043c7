/*
 * Builds the request bodies for picture generation, judges the answers, and prepares the picture
 * files that go in or come out. The text of a generate or fetch request passes through
 * encryptedBody(); an answer goes first through evaluateEncryptedAnswer(), then through the
 * generate or fetch evaluation. A generate answer that is still processing yields a PollNeeded
 * whose address feeds fetchRequestJson(), and fetch answers are judged until one gives a result or
 * an error. Nothing here sends a request, and failures come back as values, either an
 * ImageGenerationError or an empty optional.
 */
#include "ImageGenerationAPI.h"

#include "backend/AESEncryption.h"
#include "backend/PresignedUploadClient.h"
#include "core/Graphemes.h"
#include "platform/ImageFileReader.h"
#include "shell/LanguageHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QUuid>

namespace ImageGenerationAPI {

namespace {

constexpr int previewSide = 512;

// The English text is itself the lookup key, so placeholders such as %d must still be in it here
// and are filled in after the lookup.
QString localized(const char *english)
{
    return LanguageHandler::localized(QString::fromUtf8(english));
}

// One JSON value as text, escaped as the JSON writer escapes it.
QByteArray jsonValue(const QJsonValue &value)
{
    // QJsonDocument holds only an array or an object at its top, so the value is wrapped in a
    // one-element array and the brackets are cut off again: the text cat becomes ["cat"], then
    // "cat" with its quotes kept.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The error envelope's text: "message" when present (even empty), else "error".
std::optional<QString> errorEnvelopeText(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    // One known key of the wrong type disqualifies the whole envelope, even if another key holds
    // usable text: {"message":5,"error":"busy"} gives nullopt, not "busy". A missing or null key
    // passes.
    for (const char *key : {"success", "message", "error"}) {
        const QJsonValue v = o.value(QLatin1String(key));
        const bool typed =
            QLatin1String(key) == QLatin1String("success") ? v.isBool() : v.isString();
        if (!v.isUndefined() && !v.isNull() && !typed)
            return std::nullopt;
    }
    const QJsonValue message = o.value(QLatin1String("message"));
    if (message.isString())
        return message.toString();
    const QJsonValue text = o.value(QLatin1String("error"));
    if (text.isString())
        return text.toString();
    // An object without either text is still an envelope, so it gives an empty string; nullopt is
    // kept for bodies that are not one.
    return QString();
}

std::optional<QString> utf8Text(const QByteArray &body)
{
    // fromUtf8() never fails but puts replacement characters in place of bad bytes. Encoding the
    // text back and comparing is what reveals a body that was not UTF-8.
    QString text = QString::fromUtf8(body);
    if (text.toUtf8() != body)
        return std::nullopt;
    return text;
}

// The fetch address is passed in because its source differs: a generate answer carries it in its
// own data, while a fetch answer reuses the address that was just polled.
ImageGenerationResult resultFrom(const ModelsLabData &data, const QUrl &url,
                                 const std::optional<QString> &fetchURL)
{
    return ImageGenerationResult{url, data.id, data.status, data.generationTime, fetchURL};
}

ImageGenerationOutcome<QString> copyInto(const QString &folder, const QString &path)
{
    // The suffix comes from the file's name, not its content, and is only the part after the last
    // dot. The fresh UUID in front keeps two copies of the same picture apart.
    const QString suffix = QFileInfo(path).suffix();
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                         QLatin1Char('.') + (suffix.isEmpty() ? QStringLiteral("png") : suffix);
    const QString target = QDir(folder).filePath(name);
    // QFile::copy() refuses to overwrite, so an existing target has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return ImageGenerationError::other(localized("The file could not be replaced."));
    QFile source(path);
    if (!source.copy(target))
        return ImageGenerationError::other(source.errorString());
    return target;
}

// Steps shared by a fresh pick and a stored reference: size, type, picture.
ImageGenerationOutcome<ReferenceImage> checkImageFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return ImageGenerationError::other(localized("The file doesn't exist."));
    // Checked before the type lookup and the decoding, so that an oversized file is never read
    // into memory. A file of exactly the maximum size still passes.
    if (info.size() > maxReferenceFileBytes)
        return ImageGenerationError(ImageGenerationError::Case::imageTooLarge);
    const ImageGenerationOutcome<QString> mime = resolveMimeType(path);
    if (const auto *error = std::get_if<ImageGenerationError>(&mime))
        return *error;
    const QString mimeType = std::get<QString>(mime);
    if (!mimeType.startsWith(QLatin1String("image/")))
        return ImageGenerationError(ImageGenerationError::Case::unsupportedImage);
    // Previews never need more than this; the full picture stays in the file.
    const QImage image = ImageFileReader::decodeFile(path, QSize(previewSide, previewSide));
    if (image.isNull())
        return ImageGenerationError(ImageGenerationError::Case::unreadableImage);
    // fileURL and fileName stay unset here, because the two callers fill them differently.
    ReferenceImage reference;
    reference.mimeType = mimeType;
    reference.fileSize = info.size();
    reference.image = image;
    return reference;
}

} // namespace

QString promptByAppendingStyle(const QString &prompt, std::optional<ImageStyle::Value> style)
{
    if (!style)
        return prompt;
    const QString title = ImageStyle::title(*style);
    const QString suffix =
        QStringLiteral("Style: ") + title + QStringLiteral(". ") + ImageStyle::description(*style);
    // A prompt that already names a style stays as it is: "a cat, STYLE: ink" matches whatever
    // style is chosen. This also makes the call repeatable, since the appended text contains
    // "Style:" and a second pass adds nothing.
    if (prompt.contains(QLatin1String("style:"), Qt::CaseInsensitive) ||
        prompt.contains(title, Qt::CaseInsensitive))
        return prompt;
    return prompt + QStringLiteral("\n\n") + suffix;
}

QByteArray generateRequestJson(const QString &prompt, const QStringList &imageURLs)
{
    // Written by hand: the keys go out in this order, which a JSON object would sort.
    QByteArray json =
        "{\"prompt\":" + jsonValue(prompt) + ",\"samples\":1,\"enhance_prompt\":false";
    // Without pictures both keys are left out, not sent empty: the prompt cat gives
    // {"prompt":"cat","samples":1,"enhance_prompt":false}.
    if (!imageURLs.isEmpty())
        json +=
            ",\"init_image\":" +
            QJsonDocument(QJsonArray::fromStringList(imageURLs)).toJson(QJsonDocument::Compact) +
            ",\"strength\":0.7";
    return json + '}';
}

QByteArray fetchRequestJson(const QString &fetchURL)
{
    return "{\"url\":" + jsonValue(fetchURL) + '}';
}

std::optional<QByteArray> encryptedBody(const QByteArray &innerJson)
{
    // The cipher takes text, so the bytes must be valid UTF-8. Bad bytes and a failed encryption
    // both give nullopt, and the caller cannot tell them apart.
    const std::optional<QString> text = utf8Text(innerJson);
    if (!text)
        return std::nullopt;
    const std::optional<QString> cipher = AESEncryption::shared().encrypt(*text);
    if (!cipher)
        return std::nullopt;
    return "{\"data\":" + jsonValue(*cipher) + '}';
}

ImageGenerationOutcome<ModelsLabEnvelope> evaluateEncryptedAnswer(int status,
                                                                  const QByteArray &body)
{
    // Zero is not an HTTP status, so the body is not consulted at all.
    if (status == 0)
        return ImageGenerationError::serverMessage(
            localized("The generation service returned an invalid response."));
    const std::optional<QString> envelopeText = errorEnvelopeText(body);
    // Whatever else the server sent is shown as text when it is text: a proxy's "502 Bad
    // Gateway" page says more than a bare status. serverMessage keeps it plain and short.
    const auto bodyText = [&body] { return utf8Text(body).value_or(QString()).trimmed(); };
    if (status < 200 || status > 299) {
        // An empty message does not count here. Status 500 with {"message":""} goes on to the raw
        // body and shows that JSON text after the code.
        if (envelopeText && !envelopeText->isEmpty())
            return ImageGenerationError::serverMessage(*envelopeText);
        const QString code = QString::number(status);
        // The code goes in before the server's text. In the other order a "%d" inside that text
        // would be replaced too; this way status 502 with "Bad %d" ends in "(HTTP 502): Bad %d".
        if (const QString text = bodyText(); !text.isEmpty())
            return ImageGenerationError::serverMessage(localized("Generation failed (HTTP %d): %@")
                                                           .replace(QLatin1String("%d"), code)
                                                           .replace(QLatin1String("%@"), text));
        return ImageGenerationError::serverMessage(
            localized("Generation failed with HTTP %d.").replace(QLatin1String("%d"), code));
    }
    // Decoding comes before the error text because a proper envelope may carry a message as well.
    // An envelope with success set to false is also returned here; turning it into an error is the
    // job of the generate and fetch evaluations.
    if (std::optional<ModelsLabEnvelope> envelope = ModelsLabEnvelope::decode(body))
        return *envelope;
    if (envelopeText && !envelopeText->trimmed().isEmpty())
        return ImageGenerationError::serverMessage(envelopeText->trimmed());
    if (const QString text = bodyText(); !text.isEmpty())
        return ImageGenerationError::serverMessage(Graphemes::left(text, maxUnwrappedAnswerLength));
    // Reached when the body is blank or is not UTF-8, so there is nothing to show.
    return ImageGenerationError(ImageGenerationError::Case::invalidResponse);
}

std::optional<QUrl> firstOutputURL(const ModelsLabData &data)
{
    // The lists are tried in this order and the first non-empty one decides. With an empty output
    // and one proxy link, the proxy link is used. If the deciding link is invalid or has no
    // scheme, such as "a.png", the search ends without trying the later lists.
    for (const std::optional<QStringList> *links :
         {&data.output, &data.proxyLinks, &data.futureLinks}) {
        if (!*links || (*links)->isEmpty())
            continue;
        const QUrl url((*links)->first(), QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            return std::nullopt;
        return url;
    }
    return std::nullopt;
}

std::variant<ImageGenerationResult, PollNeeded, ImageGenerationError>
evaluateGenerateEnvelope(const ModelsLabEnvelope &envelope)
{
    if (!envelope.success)
        // Not looked up: this fallback is the same in every language.
        return ImageGenerationError::serverMessage(
            envelope.message.value_or(QStringLiteral("Image generation failed.")));
    if (!envelope.data)
        return ImageGenerationError(ImageGenerationError::Case::invalidResponse);
    const ModelsLabData &data = *envelope.data;
    // A success without a usable address is not a result: it falls through both checks to the
    // error at the end.
    if (data.status == QLatin1String("success")) {
        if (const std::optional<QUrl> url = firstOutputURL(data))
            return resultFrom(data, *url, data.fetchResult);
    }
    // Both conditions are needed, since without an address there is nothing to poll.
    if (data.status == QLatin1String("processing") && data.fetchResult)
        return PollNeeded{*data.fetchResult};
    return ImageGenerationError::serverMessage(
        data.message.value_or(localized("Image generation did not return an output.")));
}

// The monostate means still processing, so the same address can be asked again.
std::variant<ImageGenerationResult, std::monostate, ImageGenerationError>
evaluateFetchEnvelope(const ModelsLabEnvelope &envelope, const QString &fetchURL)
{
    if (!envelope.success)
        return ImageGenerationError::serverMessage(
            envelope.message.value_or(localized("Unable to fetch generation status.")));
    if (!envelope.data)
        return ImageGenerationError(ImageGenerationError::Case::invalidResponse);
    const ModelsLabData &data = *envelope.data;
    if (data.status == QLatin1String("success")) {
        if (const std::optional<QUrl> url = firstOutputURL(data))
            return resultFrom(data, *url, fetchURL);
    }
    // Unlike in the generate evaluation, no address is required in the data, because the caller
    // already holds the one it polled.
    if (data.status == QLatin1String("processing"))
        return std::monostate{};
    return ImageGenerationError::serverMessage(
        data.message.value_or(localized("Image generation failed.")));
}

bool isAcceptableRemoteURL(const QUrl &url, const QUrl &backendBase)
{
    // The percent-encoded form is what gets checked; the default toString() would decode some
    // characters for display.
    return url.isValid() && PresignedUploadClient::isAcceptableAddress(
                                url.toString(QUrl::FullyEncoded), backendBase);
}

bool isShowableURL(const QString &url, const QUrl &backendBase)
{
    return !url.isEmpty() && isAcceptableRemoteURL(QUrl(url, QUrl::StrictMode), backendBase);
}

ImageGenerationOutcome<QString> imageStoreDirectory()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QDir(data).filePath(QStringLiteral("Mirelo/ImageGeneration"));
    // Checked on every call, so a folder deleted while the program runs is made again. mkpath()
    // also creates missing parent folders.
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        return ImageGenerationError::other(localized("The folder could not be created."));
    return folder;
}

ImageGenerationOutcome<QString> resolveMimeType(const QString &path)
{
    static const QMimeDatabase database;
    const bool hasExtension = !QFileInfo(path).suffix().isEmpty();
    // With a suffix only the name is consulted, so a text file called a.png passes as image/png
    // here and is stopped later, when checkImageFile() cannot decode it. Without a suffix the
    // content decides.
    const QMimeType type = database.mimeTypeForFile(
        path, hasExtension ? QMimeDatabase::MatchExtension : QMimeDatabase::MatchContent);
    // The default type, application/octet-stream, means that nothing matched, so it counts as
    // unsupported.
    if (!type.isValid() || type.isDefault())
        return ImageGenerationError(ImageGenerationError::Case::unsupportedImage);
    return type.name();
}

ImageGenerationOutcome<QString> copyToLocalImageStore(const QString &path)
{
    const ImageGenerationOutcome<QString> folder = imageStoreDirectory();
    if (const auto *error = std::get_if<ImageGenerationError>(&folder))
        return *error;
    return copyInto(std::get<QString>(folder), path);
}

ImageGenerationOutcome<QString> copyToTemporaryFile(const QString &path)
{
    return copyInto(QDir::tempPath(), path);
}

ImageGenerationOutcome<QString> writeTemporaryPng(const QImage &image)
{
    if (image.isNull())
        return ImageGenerationError(ImageGenerationError::Case::unreadableImage);
    const QString target =
        QDir(QDir::tempPath())
            .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                      QStringLiteral(".png"));
    if (!image.save(target, "PNG"))
        return ImageGenerationError(ImageGenerationError::Case::unreadableImage);
    return target;
}

ImageGenerationOutcome<ReferenceImage> prepareReferenceImage(const QString &path)
{
    // Security-scoped access has no counterpart here: the user's own files are readable.
    ImageGenerationOutcome<ReferenceImage> checked = checkImageFile(path);
    // The copy is made only after the checks, so a rejected file never reaches the store.
    if (std::holds_alternative<ImageGenerationError>(checked))
        return checked;
    const ImageGenerationOutcome<QString> copy = copyToLocalImageStore(path);
    if (const auto *error = std::get_if<ImageGenerationError>(&copy))
        return *error;
    ReferenceImage reference = std::get<ReferenceImage>(checked);
    const QString stored = std::get<QString>(copy);
    // The reference points at the stored copy, so it survives when the user moves or deletes the
    // original. The name shown stays the original's, because the copy is named by a UUID.
    reference.fileURL = QUrl::fromLocalFile(stored);
    const QString sourceName = QFileInfo(path).fileName();
    reference.fileName = sourceName.isEmpty() ? QFileInfo(stored).fileName() : sourceName;
    return reference;
}

ImageGenerationOutcome<ReferenceImage> makeReferenceImage(const GalleryReferenceImage &stored)
{
    if (!stored.localURL || !stored.localURL->isLocalFile())
        return ImageGenerationError(ImageGenerationError::Case::unreadableImage);
    const QString path = stored.localURL->toLocalFile();
    ImageGenerationOutcome<ReferenceImage> checked = checkImageFile(path);
    // A stored reference is checked again, as its file may have gone since, but not copied again:
    // it keeps its address and takes the stored file's name. An error passes through unchanged.
    if (auto *reference = std::get_if<ReferenceImage>(&checked)) {
        reference->fileURL = *stored.localURL;
        reference->fileName = QFileInfo(path).fileName();
    }
    return checked;
}

QString baseFileName(const GalleryImage &item)
{
    const QString head = Graphemes::left(item.originalPrompt, 42);
    QString name;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
    qsizetype start = 0;
    // Works through the text one visible character at a time. For "A cat, 2!" the loop builds
    // "A-cat--2-", and the trimming below leaves "A-cat--2"; neighbouring dashes inside are not
    // merged.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QString cluster = head.mid(start, end - start);
        // The first code point decides for the whole cluster, so a letter keeps its combining
        // accents and an emoji made of several code points becomes a single dash.
        const char32_t first = cluster.toUcs4().value(0);
        const QChar::Category category = QChar::category(first);
        const bool letterOrNumber = QChar::isLetterOrNumber(first) ||
                                    category == QChar::Number_Letter ||
                                    category == QChar::Number_Other;
        name += letterOrNumber ? cluster : QStringLiteral("-");
        start = end;
    }
    qsizetype from = 0;
    qsizetype to = name.size();
    // Both loops stop where the indexes meet, so a name of nothing but dashes shrinks to empty and
    // the default name is used.
    while (from < to && name.at(from) == QLatin1Char('-'))
        ++from;
    while (to > from && name.at(to - 1) == QLatin1Char('-'))
        --to;
    name = name.mid(from, to - from);
    return name.isEmpty() ? QString::fromLatin1(defaultBaseName) : name;
}

QString fileExtension(const GalleryImage &item)
{
    if (item.outputURL) {
        const QString suffix = QFileInfo(item.outputURL->path()).suffix();
        if (!suffix.isEmpty())
            return suffix;
    }
    return QStringLiteral("jpg");
}

std::optional<QString> sniffImageExtension(const QByteArray &data)
{
    const QByteArray head = data.left(12);
    if (head.size() < 4)
        return std::nullopt;
    // The hex escape ends at P because that is not a hex digit; a letter from A to F there would
    // be read as part of the number.
    if (head.startsWith("\x89PNG"))
        return QStringLiteral("png");
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (head.startsWith("GIF8"))
        return QStringLiteral("gif");
    // A RIFF file has its four-byte tag, then a four-byte size, then the format name at offset 8.
    // That is why 12 bytes are taken, and why shorter data cannot be recognised as webp.
    if (head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return std::nullopt;
}

} // namespace ImageGenerationAPI
