#pragma once

#include "StandinServer.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class StandinHttpResponder;
struct StandinHttpRequest;

// Image generation the way the backend takes it: POST "/prod/generate/imageArraytoimage"
// and "/prod/ml/fetchJobStatus" with {"data": <Base64 AES of the inner JSON>}, answered with
// {"success", "message", "data": {"status", "id", "eta", "fetch_result", "output", ...}}. A job
// is "processing" for processingPolls() status requests, then "success" with an output link
// to a PNG drawn from its prompt (GET "/standin-images/output/<id>.png").
//
// Faults apply to one job, chosen when its generate request arrives: a queued fault first,
// else a marker word ("#fault-…") in the prompt, so a person can try them by hand.
class StandinImageBackend : public StandinModule {
    Q_OBJECT
public:
    static constexpr const char *generatePath = "/prod/generate/imageArraytoimage";
    static constexpr const char *fetchPath = "/prod/ml/fetchJobStatus";
    static constexpr const char *outputPrefix = "/standin-images/output/";
    static constexpr const char *jobPrefix = "/standin-images/jobs/";
    // The library samples' pictures of the configuration tree, drawn from their names.
    static constexpr const char *libraryPrefix = "/standin-images/library/";

    enum class Fault {
        None,
        FinishAtOnce,      // "success" with the output in the generate answer
        ProcessingForever, // every status answer is "processing"
        ProxyLinksOnly,    // "success" with an empty "output" and the link in "proxy_links"
        InvalidLink,       // "success" whose first output is not a URL
        FileLink,          // "success" whose output is a file: URL
        OtherStatus,       // status "failed" with a message
        Unsuccessful,      // "success": false without a message
        ServerError,       // 500 {"message": ...}
        TextBody,          // 500 with a plain text body
        EmptyBody,         // 500 without a body
        HtmlBody,          // 200 with 500 characters of HTML
        OutputMissing,     // the output link answers 404
        Slow,              // every answer of the job comes slowDelay() ms late
    };
    Q_ENUM(Fault)

    // A generate or status request, decrypted.
    struct Request {
        QString path;
        QByteArray innerJson; // byte for byte
        QJsonObject inner;
        bool decrypted = false;
    };

    void install(StandinServer &server) override;

    // --- control calls for tests -------------------------------------------------------------
    void queueFault(Fault fault);
    void setProcessingPolls(int polls) { m_processingPolls = polls; }
    int processingPolls() const { return m_processingPolls; }
    void setSlowDelay(int ms) { m_slowDelay = ms; }
    int slowDelay() const { return m_slowDelay; }
    void reset();

    // --- what tests assert on ----------------------------------------------------------------
    const QList<Request> &generateRequests() const { return m_generates; }
    const QList<Request> &fetchRequests() const { return m_fetches; }
    int outputRequestCount() const { return m_outputRequests; }

    static QString markerFor(Fault fault); // "#fault-…", empty for None
    // A small PNG whose colours follow the text.
    static QByteArray pictureFor(const QString &text);

signals:
    void generateReceived(int index);
    void fetchReceived(int index);
    // A late answer of a Slow job went out (or found its connection gone).
    void slowAnswerSent();

private:
    struct Job {
        qint64 id = 0;
        QString prompt;
        Fault fault = Fault::None;
        int polls = 0;
    };

    void handleGenerate(const StandinHttpRequest &request, StandinHttpResponder *responder);
    void handleFetch(const StandinHttpRequest &request, StandinHttpResponder *responder);
    void handleOutput(const StandinHttpRequest &request, StandinHttpResponder *responder);
    void handleLibrary(const StandinHttpRequest &request, StandinHttpResponder *responder);
    Request decode(const StandinHttpRequest &request) const;
    void answer(StandinHttpResponder *responder, const Job &job, bool finished, const QString &base,
                bool generate);
    Fault takeFault(const QString &prompt);

    QList<Fault> m_queue;
    int m_processingPolls = 2;
    int m_slowDelay = 400;
    qint64 m_nextId = 1000;
    QHash<qint64, Job> m_jobs;
    QList<Request> m_generates;
    QList<Request> m_fetches;
    int m_outputRequests = 0;
};
