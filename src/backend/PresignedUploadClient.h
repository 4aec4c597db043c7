#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <variant>

class QNetworkAccessManager;

// Presigned uploads: POST {"fileName", "fileType"} to an upload endpoint for a presigned
// address, then PUT the file there, streamed from disk so a large file is never held in
// memory. Several uploads may run at once, each under its own token. Each reports exactly one
// finished() unless cancelled first. What a presign answer means is the caller's to read: the
// composer and the image screen read it by different rules. Main thread only.
class PresignedUploadClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultRequestTimeout{60'000};
    // The most either answer may carry; a larger one ends the upload as a transport failure
    // (UnknownContentError, the limit in text).
    static constexpr qint64 maxAnswerBytes = qint64(1) * 1024 * 1024;

    struct Request {
        QUrl endpoint; // where to ask for the presigned address
        QUrl fileURL;  // a local file
        QString fileName;
        QString mimeType;
    };
    // Where the bytes go, and the address they are public at afterwards.
    struct Target {
        QUrl putURL;
        QString publicUrl;
    };
    // The caller's own reason (its own numbering) and text for refusing a presign answer.
    struct Refusal {
        int reason = 0;
        QString text;
    };
    // Reads a presign answer from its HTTP status (0: not an HTTP answer) and body.
    using AnswerReader =
        std::function<std::variant<Target, Refusal>(int status, const QByteArray &body)>;

    struct Failure {
        enum class Kind {
            transport,      // no HTTP answer: networkError and Qt's description in text
            refused,        // the reader refused the presign answer
            fileUnreadable, // the file could not be opened: its error in text
            putRefused,     // the PUT's HTTP status (0: not an HTTP answer) is not 2xx
        };
        Kind kind = Kind::transport;
        QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
        int status = 0;
        QString text;
        Refusal refusal;
    };
    struct Uploaded {
        QString publicUrl;
        qint64 bytesSent = 0;
    };
    using Result = std::variant<Uploaded, Failure>;

    explicit PresignedUploadClient(QObject *parent = nullptr);
    ~PresignedUploadClient() override;

    // Idle time after which a request fails (tests shorten it).
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds requestTimeout() const { return m_timeout; }

    // Tokens start at 1 and never repeat within this object.
    quint64 upload(const Request &request, AnswerReader reader);
    // Stops that upload if it still runs; it reports nothing.
    void cancel(quint64 token);
    int runningCount() const { return int(m_uploads.size()); }

    // https with a host; http too while the endpoint itself is on this machine (the local
    // stand-in). Anything else, a file: address above all, is refused.
    static bool isAcceptableAddress(const QString &address, const QUrl &endpoint);

signals:
    void finished(quint64 token, const PresignedUploadClient::Result &result);

private:
    struct Upload {
        Request request;
        AnswerReader reader;
        QString publicUrl;
        qint64 bytesSent = 0;
        QPointer<QNetworkReply> reply;
    };
    void onPresignFinished(quint64 token, QNetworkReply *reply);
    void onPutFinished(quint64 token, QNetworkReply *reply);
    // The upload whose reply just ended, or null when it was cancelled first; the reply is
    // deleted later.
    Upload *take(quint64 token, QNetworkReply *reply);
    void finish(quint64 token, const Result &result);
    QNetworkReply *send(const QByteArray &verb, const QUrl &url, const QString &contentType,
                        QIODevice *body, const QByteArray &data = {});

    QNetworkAccessManager *m_network;
    std::chrono::milliseconds m_timeout = defaultRequestTimeout;
    quint64 m_lastToken = 0;
    std::map<quint64, Upload> m_uploads;
};
