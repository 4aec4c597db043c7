#pragma once

#include "backend/PresignedUploadClient.h"
#include "composer/AttachmentUploadError.h"
#include "core/ChatAttachment.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <optional>

// What a presign answer said, read as leniently as the backend's answers need.
struct ParsedPresignResponse {
    bool success = false;
    std::optional<QString> message;
    std::optional<QString> presignedUrl;
    std::optional<QString> publicUrl;

    bool operator==(const ParsedPresignResponse &other) const = default;
};

// The composer's uploads of prepared files through the presigned upload client, at
// "<backend>/prod/upload", with the composer's reading of the presign answer and its error
// texts. One upload at a time: starting another cancels the one still running. A cancelled
// upload reports nothing. Main thread only.
class AttachmentUploadService : public QObject {
    Q_OBJECT
public:
    using Result = AttachmentResult<ChatAttachment>;

    static constexpr std::chrono::milliseconds requestTimeout =
        PresignedUploadClient::defaultRequestTimeout;
    static constexpr const char *uploadPath = "/prod/upload";
    static constexpr const char *presignFailureText = "Unable to prepare file upload.";

    // Uploads to the deployment's backend.
    explicit AttachmentUploadService(QObject *parent = nullptr);
    ~AttachmentUploadService() override;

    QUrl uploadEndpoint() const { return m_endpoint; }
    void setUploadEndpoint(const QUrl &endpoint) { m_endpoint = endpoint; }
    // Idle time after which a request fails (tests shorten it).
    void setRequestTimeout(std::chrono::milliseconds timeout)
    {
        m_client->setRequestTimeout(timeout);
    }

    // Tokens start at 1 and never repeat within this object. The result arrives later as
    // finished(); on success it is a new attachment with its own id and the public address.
    quint64 upload(const QUrl &fileURL, const QString &mimeType,
                   const QString &displayFileName = {});
    // Stops the upload of that token, if it still runs; finished() is not emitted for it.
    void cancel(quint64 token);
    bool isUploading() const { return m_token != 0; }

    static ParsedPresignResponse parsePresignResponse(const QByteArray &body);

signals:
    void finished(quint64 token, const AttachmentUploadService::Result &result);

private:
    void onUploaded(quint64 token, const PresignedUploadClient::Result &result);

    PresignedUploadClient *m_client;
    QUrl m_endpoint;

    // The running upload; m_token is 0 while idle.
    quint64 m_token = 0;
    QUrl m_fileURL;
    QString m_mimeType;
    QString m_fileName;
};
