#pragma once

#include "ImageGenerationAPI.h"
#include "ImageGenerationError.h"
#include "ImageGenerationResult.h"
#include "backend/PresignedUploadClient.h"
#include "backend/ReplyLimits.h"
#include "core/ReferenceImage.h"

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <optional>

class QNetworkReply;
class ImageGenerationRun;

// The network half of the image screen: the presigned uploads of references and the
// encrypted generate and status requests, every request with a 60 s transfer time-out. It
// keeps no state between runs. Main thread only.
class ImageGenerationClient : public QObject {
    Q_OBJECT
public:
    // Talks to the deployment's backend.
    explicit ImageGenerationClient(QObject *parent = nullptr);

    QUrl backendBase() const { return m_backend; }
    void setBackendBase(const QUrl &base) { m_backend = base; }
    // The pause before each status request (tests shorten it).
    int pollIntervalMs() const { return m_pollIntervalMs; }
    void setPollIntervalMs(int ms) { m_pollIntervalMs = ms; }

    QUrl endpoint(const char *path) const;
    // A new run owned by parent; it lives until the parent deletes it.
    ImageGenerationRun *createRun(QObject *parent);

    // Every request is bounded: its answer to maxBytes, the whole of it to 120 s.
    QNetworkReply *send(const QByteArray &verb, const QUrl &url, const QString &contentType,
                        const QByteArray &body,
                        qint64 maxBytes = ImageGenerationAPI::maxAnswerBytes);
    PresignedUploadClient &uploads() { return m_uploads; }
    // Why a limit ended the reply (for the user); nullopt when none did.
    static std::optional<ImageGenerationError> limitError(const QNetworkReply *reply);
    // Tests: the clock of the whole-request bound.
    void setDeadlineScheduler(ReplyLimits::Scheduler scheduler)
    {
        m_deadlines = std::move(scheduler);
    }

private:
    QNetworkAccessManager m_network;
    PresignedUploadClient m_uploads;
    ReplyLimits::Scheduler m_deadlines = ReplyLimits::systemScheduler();
    QUrl m_backend;
    int m_pollIntervalMs;
};

// One generation's network work: the uploads of its references (all at once), then the job
// and its status polling. cancel() aborts every live request and the pause at once and makes
// the run silent for good. Each step reports exactly once, unless cancelled.
class ImageGenerationRun : public QObject {
    Q_OBJECT
public:
    ImageGenerationRun(ImageGenerationClient *client, QObject *parent);
    ~ImageGenerationRun() override;

    // Reports uploaded() with the public URLs in the order of the references, or failed()
    // with the first failure (the other uploads are aborted). No references: no request.
    void uploadImages(const QList<ReferenceImage> &references);
    // Reports finished() once the job has an output, or failed().
    void generateImage(const QString &prompt, const QStringList &imageURLs);
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    int liveRequestCount() const { return int(m_replies.size() + m_uploadIndex.size()); }

signals:
    void uploaded(const QStringList &publicURLs);
    void finished(const ImageGenerationResult &result);
    void failed(const ImageGenerationError &error);

private:
    void onUploaded(quint64 token, const PresignedUploadClient::Result &result);
    bool postEncrypted(const QByteArray &innerJson, const char *path,
                       std::function<void(const QByteArray &, int)> done);
    void fetchStatus();
    void fail(const ImageGenerationError &error);
    void succeed(const ImageGenerationResult &result);
    QNetworkReply *track(QNetworkReply *reply);
    // The reply that just ended, untracked and deleted later; its transport failure (no HTTP
    // answer) fails the run and gives nullptr.
    QNetworkReply *take(QNetworkReply *reply, bool transportErrorsFail = true);
    void abortAll();

    ImageGenerationClient *m_client;
    QSet<QNetworkReply *> m_replies;
    QHash<quint64, int> m_uploadIndex; // the running uploads' references, by upload token
    QTimer m_pause;
    bool m_cancelled = false;
    bool m_done = false;
    QStringList m_urls;
    int m_pendingUploads = 0;
    QString m_fetchURL;
    int m_attempt = 0;
};
