/*
 * Carries a generation's network steps to the backend and turns each outcome into a signal. The
 * client builds bounded requests and owns the upload client that its runs share; a run tracks its
 * own replies and upload tokens so that it can abort them together. Uploading yields public URLs,
 * and generateImage() takes such URLs, posts the job and, while no output is ready, alternates a
 * pause with encrypted status requests. m_done closes the current step and m_cancelled closes the
 * whole run; both are checked before a result or failure is reported.
 */
#include "ImageGenerationClient.h"

#include "ImageGenerationAPI.h"
#include "ImagesLogging.h"
#include "platform/DeploymentSettings.h"
#include "shell/LanguageHandler.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

int httpStatus(QNetworkReply *reply)
{
    // The attribute is invalid when no HTTP answer arrived. That case becomes 0, which take()
    // reads as a transport failure.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

QString decodingFailure()
{
    return LanguageHandler::localized(
        QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
}

struct PresignAnswer {
    bool success = false;
    std::optional<QString> message;
    std::optional<QString> presignedUrl;
    std::optional<QString> publicUrl;
};

// Strict: "success" is required; "data", when present, needs both addresses as texts.
std::optional<PresignAnswer> decodePresign(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    if (!o.value(QLatin1String("success")).isBool())
        return std::nullopt;
    PresignAnswer answer;
    answer.success = o.value(QLatin1String("success")).toBool();
    const QJsonValue message = o.value(QLatin1String("message"));
    // An absent or null message is accepted, but one of another type, such as a number, rejects
    // the whole answer.
    if (message.isString())
        answer.message = message.toString();
    else if (!message.isUndefined() && !message.isNull())
        return std::nullopt;
    const QJsonValue data = o.value(QLatin1String("data"));
    if (data.isObject()) {
        const QJsonValue presigned = data.toObject().value(QLatin1String("presignedUrl"));
        const QJsonValue publicUrl = data.toObject().value(QLatin1String("publicUrl"));
        // The two addresses are set together or not at all, so readPresignAnswer() may dereference
        // publicUrl once it has seen presignedUrl.
        if (!presigned.isString() || !publicUrl.isString())
            return std::nullopt;
        answer.presignedUrl = presigned.toString();
        answer.publicUrl = publicUrl.toString();
    } else if (!data.isUndefined() && !data.isNull()) {
        return std::nullopt;
    }
    return answer;
}

// The image screen's reasons for refusing a presign answer.
enum Refusal {
    refusedStatus,
    undecodable,
    noAddress
};

// Strict, unlike the composer's reading: "success" is required, and so are both addresses in
// "data" when it is present; the public address is taken as it stands.
std::variant<PresignedUploadClient::Target, PresignedUploadClient::Refusal>
readPresignAnswer(int status, const QByteArray &body, const QUrl &backend)
{
    using Refused = PresignedUploadClient::Refusal;
    // The status is judged before the body, so the body of an error answer is not parsed. A 204
    // with an empty body passes here and is then refused as undecodable.
    if (status < 200 || status > 299)
        return Refused{refusedStatus, {}};
    const std::optional<PresignAnswer> answer = decodePresign(body);
    if (!answer)
        return Refused{undecodable, decodingFailure()};
    // Strict mode leaves a malformed address invalid instead of letting Qt repair it.
    const QUrl putURL =
        answer->presignedUrl ? QUrl(*answer->presignedUrl, QUrl::StrictMode) : QUrl();
    // A well-formed refusal such as {"success": false, "message": "Quota"} ends here and shows its
    // own message; the fixed text stands in when the message is absent or null.
    if (!answer->success || !answer->presignedUrl ||
        !ImageGenerationAPI::isAcceptableRemoteURL(putURL, backend))
        return Refused{noAddress, answer->message.value_or(LanguageHandler::localized(
                                      QStringLiteral("Unable to prepare image upload.")))};
    return PresignedUploadClient::Target{putURL, *answer->publicUrl};
}

// Picks the error by how much the failure can tell the user: transport, file and decoding failures
// keep their text, a missing address goes through serverMessage(), which tidies backend text, and
// a refused status on either request gives the general uploadFailed.
ImageGenerationError uploadError(const PresignedUploadClient::Failure &failure)
{
    using Kind = PresignedUploadClient::Failure::Kind;
    switch (failure.kind) {
    case Kind::transport:
    case Kind::fileUnreadable:
        return ImageGenerationError::other(failure.text);
    case Kind::refused:
        if (failure.refusal.reason == refusedStatus)
            break;
        if (failure.refusal.reason == undecodable)
            return ImageGenerationError::other(failure.refusal.text);
        return ImageGenerationError::serverMessage(failure.refusal.text);
    case Kind::putRefused:
        break;
    }
    return ImageGenerationError(ImageGenerationError::Case::uploadFailed);
}

} // namespace

ImageGenerationClient::ImageGenerationClient(QObject *parent)
    : QObject(parent), m_backend(DeploymentSettings::current().backendBase),
      m_pollIntervalMs(ImageGenerationAPI::defaultPollIntervalMs)
{
    // Uploads go through their own client, so the time-out that send() puts on its requests has to
    // be set here as well.
    m_uploads.setRequestTimeout(std::chrono::milliseconds(ImageGenerationAPI::requestTimeoutMs));
}

QUrl ImageGenerationClient::endpoint(const char *path) const
{
    return DeploymentSettings::join(m_backend, QString::fromLatin1(path));
}

ImageGenerationRun *ImageGenerationClient::createRun(QObject *parent)
{
    return new ImageGenerationRun(this, parent);
}

QNetworkReply *ImageGenerationClient::send(const QByteArray &verb, const QUrl &url,
                                           const QString &contentType, const QByteArray &body,
                                           qint64 maxBytes)
{
    QNetworkRequest request(url);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // This time-out ends a request that stalls, but a slow trickle of bytes keeps restarting it.
    // The duration limit below bounds the request as a whole.
    request.setTransferTimeout(ImageGenerationAPI::requestTimeoutMs);
    QNetworkReply *reply = m_network.sendCustomRequest(request, verb, body);
    ReplyLimits::limitBody(reply, maxBytes);
    ReplyLimits::limitDuration(
        reply, std::chrono::milliseconds(ImageGenerationAPI::requestDeadlineMs), m_deadlines);
    return reply;
}

std::optional<ImageGenerationError> ImageGenerationClient::limitError(const QNetworkReply *reply)
{
    if (ReplyLimits::timedOut(reply))
        return ImageGenerationError::other(LanguageHandler::localized(
            QStringLiteral("The request took too long and was stopped.")));
    const QString tooLarge = ReplyLimits::bodyTooLarge(reply);
    if (tooLarge.isEmpty())
        return std::nullopt;
    // The detail goes to the log only; the user gets a general text.
    qCInfo(lcImages) << "answer refused:" << tooLarge;
    return ImageGenerationError::other(
        LanguageHandler::localized(QStringLiteral("The server's answer is too large.")));
}

// --- the run ------------------------------------------------------------------------------

ImageGenerationRun::ImageGenerationRun(ImageGenerationClient *client, QObject *parent)
    : QObject(parent), m_client(client)
{
    // Each pause leads to one status request, and the next pause starts only when its answer says
    // that the job is still processing.
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &ImageGenerationRun::fetchStatus);
    // The upload client is shared, so this slot also hears the tokens of other runs; onUploaded()
    // drops those.
    connect(&client->uploads(), &PresignedUploadClient::finished, this,
            &ImageGenerationRun::onUploaded);
}

ImageGenerationRun::~ImageGenerationRun()
{
    // Set before the aborts, so that a handler reached during them reports nothing.
    m_cancelled = true;
    abortAll();
}

void ImageGenerationRun::cancel()
{
    m_cancelled = true;
    m_pause.stop();
    abortAll();
}

void ImageGenerationRun::abortAll()
{
    // The member is emptied before the loop, so that a call back into this run during an abort
    // cannot change the set being walked.
    const QSet<QNetworkReply *> replies = std::exchange(m_replies, {});
    for (QNetworkReply *reply : replies) {
        // abort() emits finished(), and without the disconnect the handler would run for a reply
        // that is being given up.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // With the index already empty, a result that still arrives for one of these tokens finds no
    // entry in onUploaded() and is ignored.
    const QHash<quint64, int> uploads = std::exchange(m_uploadIndex, {});
    for (auto it = uploads.cbegin(); it != uploads.cend(); ++it)
        m_client->uploads().cancel(it.key());
}

QNetworkReply *ImageGenerationRun::track(QNetworkReply *reply)
{
    m_replies.insert(reply);
    return reply;
}

QNetworkReply *ImageGenerationRun::take(QNetworkReply *reply, bool transportErrorsFail)
{
    // A reply that is no longer in the set was given up. Removing it here also keeps abortAll()
    // away from a reply that has already ended.
    if (!m_replies.remove(reply))
        return nullptr;
    reply->deleteLater();
    if (m_cancelled || m_done)
        return nullptr;
    // Limits are asked first, so that the user reads which limit ended the request and not Qt's
    // own error string.
    if (const auto limited = ImageGenerationClient::limitError(reply)) {
        fail(*limited);
        return nullptr;
    }
    // Qt also sets an error for HTTP statuses such as 500. Those replies have a status, so they
    // pass on and the caller judges status and body; only a status of 0 fails here.
    if (transportErrorsFail && reply->error() != QNetworkReply::NoError && httpStatus(reply) == 0) {
        fail(ImageGenerationError::other(reply->errorString()));
        return nullptr;
    }
    return reply;
}

void ImageGenerationRun::fail(const ImageGenerationError &error)
{
    if (m_cancelled || m_done)
        return;
    // The first failure wins: m_done turns away later ones. The signal goes out last, when the
    // timer and the other requests have been stopped.
    m_done = true;
    m_pause.stop();
    abortAll();
    qCInfo(lcImages) << "image generation step failed:" << error.localizedDescription();
    emit failed(error);
}

void ImageGenerationRun::succeed(const ImageGenerationResult &result)
{
    if (m_cancelled || m_done)
        return;
    // An output the app could not fetch safely (file:, plain http elsewhere) is no output.
    if (!ImageGenerationAPI::isAcceptableRemoteURL(result.outputURL, m_client->backendBase()))
        return fail(ImageGenerationError::serverMessage(LanguageHandler::localized(
            QStringLiteral("Image generation did not return an output."))));
    // Set only after the address check, because fail() returns without a report once m_done is
    // true.
    m_done = true;
    emit finished(result);
}

void ImageGenerationRun::uploadImages(const QList<ReferenceImage> &references)
{
    m_done = false;
    // One slot for each reference lets the uploads end in any order. With three references, the
    // third ending first fills m_urls[2] and leaves two pending.
    m_urls = QStringList(references.size(), QString());
    m_pendingUploads = int(references.size());
    if (references.isEmpty()) {
        // Queued, so that uploaded() comes after this call has returned even when there is nothing
        // to upload. With the run as context, the call is dropped if the run is deleted first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_cancelled)
                    emit uploaded({});
            },
            Qt::QueuedConnection);
        return;
    }
    const QUrl endpoint = m_client->endpoint(ImageGenerationAPI::uploadPath);
    const QUrl backend = m_client->backendBase();
    // The backend address is captured by value, so a later setBackendBase() does not change the
    // check for uploads already started.
    const auto read = [backend](int status, const QByteArray &body) {
        return readPresignAnswer(status, body, backend);
    };
    for (int i = 0; i < references.size(); ++i) {
        const ReferenceImage &reference = references.at(i);
        const quint64 token = m_client->uploads().upload(
            {endpoint, reference.fileURL, reference.fileName, reference.mimeType}, read);
        m_uploadIndex.insert(token, i);
    }
}

void ImageGenerationRun::onUploaded(quint64 token, const PresignedUploadClient::Result &result)
{
    const auto found = m_uploadIndex.constFind(token);
    if (found == m_uploadIndex.cend())
        return;
    const int index = *found;
    // Erased before the failure check, so that abortAll() cancels the remaining uploads and not
    // the one that just ended. The index is copied first because erasing ends the iterator's
    // validity.
    m_uploadIndex.erase(found);
    if (m_cancelled || m_done)
        return;
    if (const auto *failure = std::get_if<PresignedUploadClient::Failure>(&result))
        return fail(uploadError(*failure));
    m_urls[index] = std::get<PresignedUploadClient::Uploaded>(result).publicUrl;
    if (--m_pendingUploads == 0) {
        m_done = true;
        emit uploaded(m_urls);
    }
}

bool ImageGenerationRun::postEncrypted(const QByteArray &innerJson, const char *path,
                                       std::function<void(const QByteArray &, int)> done)
{
    const std::optional<QByteArray> body = ImageGenerationAPI::encryptedBody(innerJson);
    // The failure is already reported when this returns false, so a caller must not report it
    // again.
    if (!body) {
        fail(ImageGenerationError(ImageGenerationError::Case::encryptionFailed));
        return false;
    }
    QNetworkReply *reply = track(m_client->send("POST", m_client->endpoint(path),
                                                QStringLiteral("application/json"), *body));
    // done runs only for a reply that take() lets through; a null means that the run is over or
    // has just failed. Body and status are read before the deferred deletion takes effect.
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        if (QNetworkReply *taken = take(reply))
            done(ReplyLimits::body(taken), httpStatus(taken));
    });
    return true;
}

void ImageGenerationRun::generateImage(const QString &prompt, const QStringList &imageURLs)
{
    // An upload step leaves m_done set, and without this reset take() would drop the answer.
    // m_cancelled is not reset, so a cancelled run stays silent.
    m_done = false;
    m_attempt = 0;
    postEncrypted(ImageGenerationAPI::generateRequestJson(prompt, imageURLs),
                  ImageGenerationAPI::generatePath, [this](const QByteArray &body, int status) {
                      const auto answer = ImageGenerationAPI::evaluateEncryptedAnswer(status, body);
                      if (const auto *error = std::get_if<ImageGenerationError>(&answer))
                          return fail(*error);
                      const auto next = ImageGenerationAPI::evaluateGenerateEnvelope(
                          std::get<ModelsLabEnvelope>(answer));
                      if (const auto *error = std::get_if<ImageGenerationError>(&next))
                          return fail(*error);
                      if (const auto *result = std::get_if<ImageGenerationResult>(&next))
                          return succeed(*result);
                      // With error and result ruled out, only PollNeeded is left. The address is
                      // kept because each status request sends it again.
                      m_fetchURL = std::get<ImageGenerationAPI::PollNeeded>(next).fetchURL;
                      m_pause.start(m_client->pollIntervalMs());
                  });
}

void ImageGenerationRun::fetchStatus()
{
    if (m_cancelled || m_done)
        return;
    ++m_attempt;
    postEncrypted(ImageGenerationAPI::fetchRequestJson(m_fetchURL), ImageGenerationAPI::fetchPath,
                  [this](const QByteArray &body, int status) {
                      const auto answer = ImageGenerationAPI::evaluateEncryptedAnswer(status, body);
                      if (const auto *error = std::get_if<ImageGenerationError>(&answer))
                          return fail(*error);
                      const auto next = ImageGenerationAPI::evaluateFetchEnvelope(
                          std::get<ModelsLabEnvelope>(answer), m_fetchURL);
                      if (const auto *error = std::get_if<ImageGenerationError>(&next))
                          return fail(*error);
                      if (const auto *result = std::get_if<ImageGenerationResult>(&next))
                          return succeed(*result);
                      // Reached only while the job is still processing. With 20 attempts and the
                      // default pause of 5 s, the twentieth such answer fails the run after at
                      // least 100 s of pauses.
                      if (m_attempt >= ImageGenerationAPI::pollAttempts)
                          return fail(ImageGenerationError(ImageGenerationError::Case::timedOut));
                      m_pause.start(m_client->pollIntervalMs());
                  });
}
