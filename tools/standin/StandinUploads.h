#pragma once

#include "StandinServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

// File uploads the way the backend takes them: POST "/prod/upload" with {"fileName",
// "fileType"} answers {"success", "message", "data": {"presignedUrl", "objectKey",
// "publicUrl"}}; a PUT of the bytes to the presigned address stores them (its Content-Type
// must be the announced type, as a signed address demands); a GET of the public address
// serves them back.
//
// Faults apply to one upload, chosen when its presign request arrives: a queued fault first,
// else a marker word ("#fault-…") in the file name, so a person can try them by hand.
class StandinUploads : public StandinModule {
    Q_OBJECT
public:
    static constexpr const char *presignPath = "/prod/upload";
    static constexpr const char *putPrefix = "/standin-storage/put/";
    static constexpr const char *publicPrefix = "/standin-storage/files/";

    enum class Fault {
        None,
        PresignRefused,      // 403 {"success": false, "message": presignFailureMessage()}
        PresignUnsuccessful, // 200 {"success": false} without a message
        PutRefused,          // the presign succeeds, the PUT gets 403
        FileAddress,         // presignedUrl is a file: address (badAddressPath())
        MissingPublicUrl,    // data without "publicUrl"
        BodyWrapped,         // the answer as a JSON string under "body", "success" as text
        HoldPresign,         // the presign request is kept unanswered until releaseHeld()
        HoldPut,             // the PUT is kept unanswered until releaseHeld()
    };
    Q_ENUM(Fault)

    struct PresignRequest {
        QByteArray contentType;
        QByteArray body;
        QString fileName; // empty when the body did not hold one
        QString fileType;
    };
    struct PutRequest {
        QString objectKey;
        QByteArray contentType;
        qint64 size = 0;
        bool accepted = false;
    };
    struct StoredObject {
        QString fileName;
        QString fileType;
        QByteArray bytes;
        bool uploaded = false;
    };

    void install(StandinServer &server) override;

    // --- control calls for tests -------------------------------------------------------------
    void queueFault(Fault fault);
    void setPresignFailureMessage(const QString &message) { m_failureMessage = message; }
    QString presignFailureMessage() const { return m_failureMessage; }
    // The local file a FileAddress fault points the PUT at (a client must never write it).
    void setBadAddressPath(const QString &path) { m_badAddressPath = path; }
    QString badAddressPath() const { return m_badAddressPath; }
    // Answers every held request as it would have been answered.
    void releaseHeld();
    int heldCount() const;
    void reset();

    // --- what tests assert on ----------------------------------------------------------------
    const QList<PresignRequest> &presignRequests() const { return m_presigns; }
    const QList<PutRequest> &putRequests() const { return m_puts; }
    // Objects by key, uploaded or only presigned.
    const QHash<QString, StoredObject> &objects() const { return m_objects; }

    static QString markerFor(Fault fault); // "#fault-…", empty for None

signals:
    void presignReceived(int index);
    void putReceived(int index);
    void requestHeld();

private:
    struct Upload {
        QString signature;
        Fault fault = Fault::None;
    };

    void handlePresign(const StandinHttpRequest &request, StandinHttpResponder *responder);
    void answerPresign(const StandinHttpRequest &request, StandinHttpResponder *responder,
                       Fault fault);
    void handlePut(const StandinHttpRequest &request, StandinHttpResponder *responder);
    void answerPut(const StandinHttpRequest &request, StandinHttpResponder *responder, int index);
    void handleGet(const StandinHttpRequest &request, StandinHttpResponder *responder);
    Fault takeFault(const QString &fileName);

    QList<Fault> m_queue;
    QString m_failureMessage = QStringLiteral("Upload quota exceeded.");
    QString m_badAddressPath = QStringLiteral("/tmp/lanternfox-standin-put-target");
    QList<PresignRequest> m_presigns;
    QList<PutRequest> m_puts;
    QHash<QString, StoredObject> m_objects;
    QHash<QString, Upload> m_uploads; // by object key
    QList<std::function<void()>> m_held;
};
