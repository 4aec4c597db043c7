#pragma once

#include "composer/AttachmentUploadError.h"
#include "core/ChatAttachment.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// What a presign answer said, read as leniently as the backend's answers need.
struct ParsedPresignResponse {
    bool success = false;
    std::optional<QString> message;
    std::optional<QString> presignedUrl;
    std::optional<QString> publicUrl;

    bool operator==(const ParsedPresignResponse &other) const = default;
};

// Uploads one prepared file: POST {"fileName", "fileType"} to "<backend>/prod/upload" for a
// presigned address, then PUT the bytes there. One upload at a time: starting another
// cancels the one still running. A cancelled upload reports nothing. Main thread only.
class AttachmentUploadService : public QObject {
    Q_OBJECT
public:
    using Result = AttachmentResult<ChatAttachment>;

    static constexpr std::chrono::milliseconds requestTimeout{60'000};
    static constexpr const char *uploadPath = "/prod/upload";
    static constexpr const char *presignFailureText = "Unable to prepare file upload.";

    // Uploads to the deployment's backend.
    explicit AttachmentUploadService(QObject *parent = nullptr);
    ~AttachmentUploadService() override;

    QUrl uploadEndpoint() const { return m_endpoint; }
    void setUploadEndpoint(const QUrl &endpoint) { m_endpoint = endpoint; }
    // Idle time after which a request fails (tests shorten it).
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Tokens start at 1 and never repeat within this object. The result arrives later as
    // finished(); on success it is a new attachment with its own id and the public address.
    quint64 upload(const QUrl &fileURL, const QString &mimeType,
                   const QString &displayFileName = {});
    // Stops the upload of that token, if it still runs; finished() is not emitted for it.
    void cancel(quint64 token);
    bool isUploading() const { return m_token != 0; }

    static ParsedPresignResponse parsePresignResponse(const QByteArray &body);
    // https with a host; http too while the upload endpoint itself is on this machine (the
    // local stand-in). Anything else, a file: address above all, is refused.
    static bool isAcceptableAddress(const QString &address, const QUrl &endpoint);

signals:
    void finished(quint64 token, const AttachmentUploadService::Result &result);

private:
    void onPresignFinished();
    void onPutFinished();
    QNetworkReply *takeSucceededReply();
    void finish(const Result &result);
    void stopRequest();
    QNetworkReply *send(const QByteArray &verb, const QUrl &url, const QString &contentType,
                        QIODevice *body, const QByteArray &data = {});

    QNetworkAccessManager *m_network;
    QUrl m_endpoint;
    std::chrono::milliseconds m_timeout = requestTimeout;
    quint64 m_lastToken = 0;

    // The running upload; m_token is 0 while idle.
    quint64 m_token = 0;
    QUrl m_fileURL;
    QString m_mimeType;
    QString m_fileName;
    QString m_publicUrl;
    qint64 m_bytesSent = 0;
    QPointer<QNetworkReply> m_reply;
};
