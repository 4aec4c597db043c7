/*
 * Runs uploads in two steps: a JSON POST asks for a presigned address, then a PUT streams the file
 * to it. m_uploads holds one entry per token from upload() until finish() or cancel() erases it. A
 * reply that ends goes through take(), which filters out stale replies, oversized answers and
 * transport errors before the handler for that step looks at the status. Both steps share send()
 * and the entry's one reply pointer, so cancel() works the same way during either.
 */
#include "PresignedUploadClient.h"

#include "ReplyLimits.h"
#include "platform/DeploymentSettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {

// Gives 0 when no HTTP answer arrived, which take() uses to tell a transport failure from a
// server's error status.
int httpStatus(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

void stop(QNetworkReply *reply, QObject *receiver)
{
    // abort() emits finished() at once, so without disconnecting first a cancelled upload would
    // still run its handler and report a failure.
    reply->disconnect(receiver);
    reply->abort();
    reply->deleteLater();
}

} // namespace

PresignedUploadClient::PresignedUploadClient(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{}

PresignedUploadClient::~PresignedUploadClient()
{
    for (auto &[token, upload] : m_uploads)
        if (upload.reply)
            stop(upload.reply, this);
}

bool PresignedUploadClient::isAcceptableAddress(const QString &address, const QUrl &endpoint)
{
    const QUrl url = QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid() || url.host().isEmpty())
        return false;
    // A plain address is taken only where the endpoint itself is on this computer, and only
    // for this computer.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Both hosts must be loopback: an http address on this computer is refused when the endpoint
    // is a remote one.
    return scheme == QLatin1String("http") && DeploymentSettings::isLoopbackHost(url.host()) &&
           DeploymentSettings::isLoopbackHost(endpoint.host());
}

quint64 PresignedUploadClient::upload(const Request &request, AnswerReader reader)
{
    const quint64 token = ++m_lastToken;
    // References into a std::map survive changes to other entries, so this one stays usable after
    // send().
    Upload &upload = m_uploads[token];
    upload.request = request;
    upload.reader = std::move(reader);
    const QJsonObject body{{QStringLiteral("fileName"), request.fileName},
                           {QStringLiteral("fileType"), request.mimeType}};
    QNetworkReply *reply = send("POST", request.endpoint, QStringLiteral("application/json"),
                                nullptr, QJsonDocument(body).toJson(QJsonDocument::Compact));
    upload.reply = reply;
    // The reply is captured along with the token so that take() can check it is still the entry's
    // current one.
    connect(reply, &QNetworkReply::finished, this,
            [this, token, reply] { onPresignFinished(token, reply); });
    return token;
}

void PresignedUploadClient::cancel(quint64 token)
{
    const auto found = m_uploads.find(token);
    if (found == m_uploads.end())
        return;
    if (QNetworkReply *reply = found->second.reply)
        stop(reply, this);
    m_uploads.erase(found);
}

QNetworkReply *PresignedUploadClient::send(const QByteArray &verb, const QUrl &url,
                                           const QString &contentType, QIODevice *body,
                                           const QByteArray &data)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(int(m_timeout.count()));
    // With a null body the bytes in data are sent; the PUT passes an open file instead, which Qt
    // reads as it goes.
    QNetworkReply *reply = body ? m_network->sendCustomRequest(request, verb, body)
                                : m_network->sendCustomRequest(request, verb, data);
    // Both answers are small JSON or nothing; the PUT's is taken in all the same.
    ReplyLimits::limitBody(reply, maxAnswerBytes);
    return reply;
}

PresignedUploadClient::Upload *PresignedUploadClient::take(quint64 token, QNetworkReply *reply)
{
    reply->deleteLater();
    const auto found = m_uploads.find(token);
    if (found == m_uploads.end() || found->second.reply != reply)
        return nullptr;
    // The reply is about to be deleted, while the entry may live on to hold the PUT's reply.
    found->second.reply = nullptr;
    if (const QString tooLarge = ReplyLimits::bodyTooLarge(reply); !tooLarge.isEmpty()) {
        Failure failure;
        failure.networkError = QNetworkReply::UnknownContentError;
        failure.text = tooLarge;
        finish(token, failure);
        return nullptr;
    }
    // An error that has a status, such as a 404, is let through: the answer reader or the PUT's
    // range check judges it.
    if (reply->error() != QNetworkReply::NoError && httpStatus(reply) == 0) {
        Failure failure;
        failure.networkError = reply->error();
        failure.text = reply->errorString();
        finish(token, failure);
        return nullptr;
    }
    return &found->second;
}

void PresignedUploadClient::onPresignFinished(quint64 token, QNetworkReply *reply)
{
    Upload *upload = take(token, reply);
    if (!upload)
        return;
    // The answer is a local value, so the refusal can still be copied after the entry changes.
    const std::variant<Target, Refusal> answer =
        upload->reader(httpStatus(reply), ReplyLimits::body(reply));
    if (const auto *refusal = std::get_if<Refusal>(&answer)) {
        Failure failure;
        failure.kind = Failure::Kind::refused;
        failure.refusal = *refusal;
        return finish(token, failure);
    }
    const Target &target = std::get<Target>(answer);
    upload->publicUrl = target.publicUrl;

    auto *body = new QFile(upload->request.fileURL.toLocalFile(), this);
    if (!body->open(QIODevice::ReadOnly)) {
        Failure failure;
        failure.kind = Failure::Kind::fileUnreadable;
        failure.text = body->errorString();
        // No reply owns the file yet, so it is deleted here rather than left until the client
        // goes.
        delete body;
        return finish(token, failure);
    }
    upload->bytesSent = body->size();
    QNetworkReply *put = send("PUT", target.putURL, upload->request.mimeType, body);
    body->setParent(put); // read until the reply ends, and gone with it
    upload->reply = put;
    connect(put, &QNetworkReply::finished, this, [this, token, put] { onPutFinished(token, put); });
}

void PresignedUploadClient::onPutFinished(quint64 token, QNetworkReply *reply)
{
    Upload *upload = take(token, reply);
    if (!upload)
        return;
    const int status = httpStatus(reply);
    // A 204 passes; a 403 fails, and so does 0.
    if (status < 200 || status > 299) {
        Failure failure;
        failure.kind = Failure::Kind::putRefused;
        failure.status = status;
        return finish(token, failure);
    }
    finish(token, Uploaded{upload->publicUrl, upload->bytesSent});
}

void PresignedUploadClient::finish(quint64 token, const Result &result)
{
    // Erasing first means a slot sees runningCount() without this upload. Pointers obtained from
    // take() are dead from here on, so callers return straight away.
    m_uploads.erase(token);
    emit finished(token, result);
}
