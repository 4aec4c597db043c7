#include "AttachmentUploadService.h"

#include "platform/DeploymentSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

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
    const QJsonObject data = object.value(QLatin1String("data")).toObject();
    for (const char *key : {"presignedUrl", "objectKey", "publicUrl"}) {
        const QJsonValue value = data.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull() && !value.isString())
            return std::nullopt;
    }
    return ParsedPresignResponse{object.value(QLatin1String("success")).toBool(false),
                                 stringAt(object, QLatin1String("message")),
                                 stringAt(data, QLatin1String("presignedUrl")),
                                 stringAt(data, QLatin1String("publicUrl"))};
}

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

int httpStatus(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

// A request that got no HTTP answer at all; an HTTP error status is not one.
std::optional<AttachmentUploadError> transportError(QNetworkReply *reply)
{
    if (reply->error() == QNetworkReply::NoError || httpStatus(reply) != 0)
        return std::nullopt;
    // Uploads are only ever aborted here by their time-out; Qt calls that "canceled".
    if (reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError)
        return AttachmentUploadError::systemError(
            QString::fromUtf8(QT_TR_NOOP("The request timed out.")));
    return AttachmentUploadError::systemError(reply->errorString());
}

} // namespace

AttachmentUploadService::AttachmentUploadService(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)),
      m_endpoint(DeploymentSettings::join(DeploymentSettings::current().backendBase,
                                          QString::fromLatin1(uploadPath)))
{}

AttachmentUploadService::~AttachmentUploadService()
{
    stopRequest();
}

ParsedPresignResponse AttachmentUploadService::parsePresignResponse(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError) {
        if (const std::optional<ParsedPresignResponse> envelope = decodeEnvelope(document))
            return *envelope;
    }
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return ParsedPresignResponse{false, QString::fromLatin1(presignFailureText), {}, {}};
    const QJsonObject outer = document.object();
    const QJsonValue wrapped = outer.value(QLatin1String("body"));
    if (wrapped.isString()) {
        const QJsonDocument inner = QJsonDocument::fromJson(wrapped.toString().toUtf8());
        if (inner.isObject())
            return parseDictionary(inner.object());
    }
    return parseDictionary(outer);
}

bool AttachmentUploadService::isAcceptableAddress(const QString &address, const QUrl &endpoint)
{
    const QUrl url = QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid() || url.host().isEmpty())
        return false;
    // A plain address is taken only where the endpoint itself is on this computer, and only
    // for this computer.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && DeploymentSettings::isLoopbackHost(url.host()) &&
           DeploymentSettings::isLoopbackHost(endpoint.host());
}

quint64 AttachmentUploadService::upload(const QUrl &fileURL, const QString &mimeType,
                                        const QString &displayFileName)
{
    stopRequest();
    m_token = ++m_lastToken;
    m_fileURL = fileURL;
    m_mimeType = mimeType;
    m_fileName =
        !displayFileName.isEmpty() ? displayFileName : QFileInfo(fileURL.toLocalFile()).fileName();
    m_publicUrl.clear();
    m_bytesSent = 0;

    const QJsonObject body{{QStringLiteral("fileName"), m_fileName},
                           {QStringLiteral("fileType"), m_mimeType}};
    m_reply = send("POST", m_endpoint, QStringLiteral("application/json"), nullptr,
                   QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(m_reply, &QNetworkReply::finished, this, &AttachmentUploadService::onPresignFinished);
    return m_token;
}

void AttachmentUploadService::cancel(quint64 token)
{
    if (token != 0 && token == m_token)
        stopRequest();
}

QNetworkReply *AttachmentUploadService::send(const QByteArray &verb, const QUrl &url,
                                             const QString &contentType, QIODevice *body,
                                             const QByteArray &data)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(int(m_timeout.count()));
    if (body)
        return m_network->sendCustomRequest(request, verb, body);
    return m_network->sendCustomRequest(request, verb, data);
}

// The reply that just ended, deleted later; null when it was stopped first or failed in
// transport, which finishes the upload with that failure.
QNetworkReply *AttachmentUploadService::takeSucceededReply()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return nullptr;
    reply->deleteLater();
    if (const std::optional<AttachmentUploadError> failure = transportError(reply)) {
        finish(*failure);
        return nullptr;
    }
    return reply;
}

void AttachmentUploadService::onPresignFinished()
{
    QNetworkReply *reply = takeSucceededReply();
    if (!reply)
        return;
    const int status = httpStatus(reply);
    if (status == 0)
        return finish(
            AttachmentUploadError::presignRequestFailed(QString::fromLatin1(presignFailureText)));
    const ParsedPresignResponse parsed = parsePresignResponse(reply->readAll());
    if (status < 200 || status > 299 || !parsed.success)
        return finish(AttachmentUploadError::presignRequestFailed(
            parsed.message.value_or(QString::fromLatin1(presignFailureText))));
    if (!parsed.presignedUrl || !parsed.publicUrl ||
        !isAcceptableAddress(*parsed.presignedUrl, m_endpoint) ||
        !isAcceptableAddress(*parsed.publicUrl, m_endpoint))
        return finish(AttachmentUploadError::Case::invalidPresignedURL);
    m_publicUrl = *parsed.publicUrl;

    // Streamed from disk, so a large file is never held in memory on this thread.
    auto *body = new QFile(m_fileURL.toLocalFile(), this);
    if (!body->open(QIODevice::ReadOnly)) {
        const QString description = body->errorString();
        delete body;
        return finish(AttachmentUploadError::systemError(description));
    }
    m_bytesSent = body->size();
    m_reply = send("PUT", QUrl::fromEncoded(parsed.presignedUrl->toUtf8(), QUrl::StrictMode),
                   m_mimeType, body);
    body->setParent(m_reply); // read until the reply ends, and gone with it
    connect(m_reply, &QNetworkReply::finished, this, &AttachmentUploadService::onPutFinished);
}

void AttachmentUploadService::onPutFinished()
{
    QNetworkReply *reply = takeSucceededReply();
    if (!reply)
        return;
    const int status = httpStatus(reply);
    if (status < 200 || status > 299)
        return finish(AttachmentUploadError::Case::uploadFailed);
    ChatAttachment uploaded;
    uploaded.publicURL = m_publicUrl;
    uploaded.fileName = m_fileName;
    uploaded.mimeType = m_mimeType;
    uploaded.localFileURL = m_fileURL.toString();
    uploaded.fileSize = m_bytesSent;
    finish(uploaded);
}

void AttachmentUploadService::finish(const Result &result)
{
    const quint64 token = m_token;
    stopRequest();
    emit finished(token, result);
}

void AttachmentUploadService::stopRequest()
{
    m_token = 0;
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}
