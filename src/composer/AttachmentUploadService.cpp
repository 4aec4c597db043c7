/*
 * Runs one upload through the presigned client and translates at both ends: the presign answer
 * into a target or a refusal, and the client's outcome into a ChatAttachment or an
 * AttachmentUploadError. upload() stores the file's details and passes the client a reader for the
 * presign answer; onUploaded() later joins those details with the public address. m_token links
 * the two, and a result carrying another token is dropped.
 */
#include "AttachmentUploadService.h"

#include "platform/DeploymentSettings.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace {

// An empty string still comes back as a value; an absent, null or non-string key gives nullopt.
std::optional<QString> stringAt(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The typed reading: every key optional, but a present key must have its type (null counts
// as absent). Fails for anything that is not such an object.
std::optional<ParsedPresignResponse> decodeEnvelope(const QJsonDocument &document)
{
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto typed = [&object](QLatin1String key, QJsonValue::Type type) {
        const QJsonValue value = object.value(key);
        return value.isUndefined() || value.isNull() || value.type() == type;
    };
    if (!typed(QLatin1String("success"), QJsonValue::Bool) ||
        !typed(QLatin1String("message"), QJsonValue::String) ||
        !typed(QLatin1String("data"), QJsonValue::Object))
        return std::nullopt;
    // A missing or null "data" becomes an empty object, so the envelope still decodes and just
    // lacks its addresses.
    const QJsonObject data = object.value(QLatin1String("data")).toObject();
    // "objectKey" is checked but not returned. A number there fails this typed reading, and
    // parsePresignResponse() goes on to its key-by-key reading.
    for (const char *key : {"presignedUrl", "objectKey", "publicUrl"}) {
        const QJsonValue value = data.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull() && !value.isString())
            return std::nullopt;
    }
    // A missing "success" reads as false.
    return ParsedPresignResponse{object.value(QLatin1String("success")).toBool(false),
                                 stringAt(object, QLatin1String("message")),
                                 stringAt(data, QLatin1String("presignedUrl")),
                                 stringAt(data, QLatin1String("publicUrl"))};
}

// Reads each key on its own, so a wrong type costs only that key: with "success": true and
// "message": 5, success stays true and message is nullopt.
ParsedPresignResponse parseDictionary(const QJsonObject &object)
{
    ParsedPresignResponse parsed;
    parsed.success = object.value(QLatin1String("success")).toBool(false);
    parsed.message = stringAt(object, QLatin1String("message"));
    const QJsonValue data = object.value(QLatin1String("data"));
    if (data.isObject()) {
        parsed.presignedUrl = stringAt(data.toObject(), QLatin1String("presignedUrl"));
        parsed.publicUrl = stringAt(data.toObject(), QLatin1String("publicUrl"));
    }
    return parsed;
}

// The composer's own reasons for refusing a presign answer.
enum Refusal {
    presignFailed,
    invalidAddress
};

// An upload that got no HTTP answer at all.
AttachmentUploadError transportError(const PresignedUploadClient::Failure &failure)
{
    // Uploads are only ever aborted here by their time-out; Qt calls that "canceled".
    if (failure.networkError == QNetworkReply::OperationCanceledError ||
        failure.networkError == QNetworkReply::TimeoutError)
        return AttachmentUploadError::systemError(
            QString::fromUtf8(QT_TR_NOOP("The request timed out.")));
    return AttachmentUploadError::systemError(failure.text);
}

// For the refused kind, the reason is a Refusal value set by the reader in upload(). An invalid
// address has a fixed text, so the refusal's own text is used only for presignFailed.
AttachmentUploadError errorOf(const PresignedUploadClient::Failure &failure)
{
    using Kind = PresignedUploadClient::Failure::Kind;
    switch (failure.kind) {
    case Kind::transport:
        return transportError(failure);
    case Kind::refused:
        if (failure.refusal.reason == invalidAddress)
            return AttachmentUploadError::Case::invalidPresignedURL;
        return AttachmentUploadError::presignRequestFailed(failure.refusal.text);
    case Kind::fileUnreadable:
        return AttachmentUploadError::systemError(failure.text);
    case Kind::putRefused:
        break;
    }
    return AttachmentUploadError::Case::uploadFailed;
}

} // namespace

AttachmentUploadService::AttachmentUploadService(QObject *parent)
    : QObject(parent), m_client(new PresignedUploadClient(this)),
      m_endpoint(DeploymentSettings::join(DeploymentSettings::current().backendBase,
                                          QString::fromLatin1(uploadPath)))
{
    connect(m_client, &PresignedUploadClient::finished, this, &AttachmentUploadService::onUploaded);
}

AttachmentUploadService::~AttachmentUploadService() = default;

ParsedPresignResponse AttachmentUploadService::parsePresignResponse(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError) {
        if (const std::optional<ParsedPresignResponse> envelope = decodeEnvelope(document))
            return *envelope;
    }
    // A body that is not JSON, or whose top level is an array, becomes an unsuccessful response
    // with the standard text, so callers need no separate error path.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return ParsedPresignResponse{false, QString::fromLatin1(presignFailureText), {}, {}};
    const QJsonObject outer = document.object();
    const QJsonValue wrapped = outer.value(QLatin1String("body"));
    if (wrapped.isString()) {
        const QJsonDocument inner = QJsonDocument::fromJson(wrapped.toString().toUtf8());
        if (inner.isObject())
            return parseDictionary(inner.object());
    }
    // Also used when "body" is not a string or its text does not hold a JSON object.
    return parseDictionary(outer);
}

quint64 AttachmentUploadService::upload(const QUrl &fileURL, const QString &mimeType,
                                        const QString &displayFileName)
{
    // The stored file details describe a single upload, so the running one is stopped before they
    // are overwritten.
    m_client->cancel(m_token);
    m_fileURL = fileURL;
    m_mimeType = mimeType;
    // Without a display name the last part of the path is used: /tmp/a/photo.png gives photo.png.
    m_fileName =
        !displayFileName.isEmpty() ? displayFileName : QFileInfo(fileURL.toLocalFile()).fileName();
    // Captured by value, so a later setUploadEndpoint() does not change what this upload's
    // addresses are checked against.
    const QUrl endpoint = m_endpoint;
    const auto read = [endpoint](int status, const QByteArray &body)
        -> std::variant<PresignedUploadClient::Target, PresignedUploadClient::Refusal> {
        const QString fallback = QString::fromLatin1(presignFailureText);
        if (status == 0)
            return PresignedUploadClient::Refusal{presignFailed, fallback};
        const ParsedPresignResponse parsed = parsePresignResponse(body);
        // The HTTP status and the success flag must both agree: 200 with success false is refused,
        // and so is 403 with success true. The answer's message wins over the fallback, even when
        // it is an empty string.
        if (status < 200 || status > 299 || !parsed.success)
            return PresignedUploadClient::Refusal{presignFailed, parsed.message.value_or(fallback)};
        // Both addresses are checked before a target is returned, so an unacceptable public
        // address also stops the upload before the file is sent.
        if (!parsed.presignedUrl || !parsed.publicUrl ||
            !PresignedUploadClient::isAcceptableAddress(*parsed.presignedUrl, endpoint) ||
            !PresignedUploadClient::isAcceptableAddress(*parsed.publicUrl, endpoint))
            return PresignedUploadClient::Refusal{invalidAddress, {}};
        // Strict mode takes the address as encoded instead of repairing it as tolerant parsing
        // would; a presigned address depends on its exact query.
        return PresignedUploadClient::Target{
            QUrl::fromEncoded(parsed.presignedUrl->toUtf8(), QUrl::StrictMode), *parsed.publicUrl};
    };
    m_token = m_client->upload({m_endpoint, fileURL, m_fileName, mimeType}, read);
    return m_token;
}

void AttachmentUploadService::cancel(quint64 token)
{
    // The test for 0 is needed because m_token is also 0 while idle. An outdated token matches
    // nothing and so cannot stop a newer upload.
    if (token != 0 && token == m_token) {
        m_client->cancel(token);
        m_token = 0;
    }
}

void AttachmentUploadService::onUploaded(quint64 token, const PresignedUploadClient::Result &result)
{
    if (token != m_token)
        return;
    // Cleared before finished() is emitted, so a slot sees isUploading() as false and can start
    // the next upload without its token being wiped afterwards.
    m_token = 0;
    if (const auto *failure = std::get_if<PresignedUploadClient::Failure>(&result))
        return emit finished(token, errorOf(*failure));
    const auto &done = std::get<PresignedUploadClient::Uploaded>(result);
    ChatAttachment uploaded;
    uploaded.publicURL = done.publicUrl;
    uploaded.fileName = m_fileName;
    uploaded.mimeType = m_mimeType;
    uploaded.localFileURL = m_fileURL.toString();
    uploaded.fileSize = done.bytesSent;
    emit finished(token, uploaded);
}
