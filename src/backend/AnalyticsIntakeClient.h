#pragma once

#include "platform/ClockTimers.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

// HTTP client of the analytics service's public intake. Events go to "<base>/track" and
// profile updates to "<base>/engage" as JSON arrays, in batches, from an in-memory queue
// that a timer flushes. Main thread only.
class AnalyticsIntakeClient : public QObject {
    Q_OBJECT
public:
    // The most an answer may carry; a larger one counts as a failed send, kept for a retry.
    static constexpr qint64 maxAnswerBytes = qint64(64) * 1024;

    struct Options {
        QUrl intakeBase;
        QString projectToken;
        std::chrono::milliseconds flushInterval{std::chrono::seconds(60)};
        ClockTimers *clock = nullptr; // event times and the flush timer; none: the system's
        int maxQueued = 1000;         // per queue; the oldest entries go first
        int batchSize = 50;
    };

    explicit AnalyticsIntakeClient(Options options, QObject *parent = nullptr);
    ~AnalyticsIntakeClient() override;

    // The identity of later events and profile updates.
    void identify(const QString &distinctId);
    QString distinctId() const { return m_distinctId; }

    // Opting out drops everything queued or being sent and ignores later calls until an opt-in.
    void optInTracking();
    void optOutTracking();
    bool hasOptedOutTracking() const { return m_optedOut; }

    // Values must already be plain: strings, bools, integers, doubles or dates.
    void track(const QString &event, const QVariantMap &properties);
    void peopleSet(const QVariantMap &properties);
    // Sends what is queued now, batch by batch; a failed batch waits for the next flush.
    void flush();

    int queuedEventCount() const;
    int queuedProfileUpdateCount() const;
    bool isSending() const { return m_reply != nullptr; }

signals:
    // After every request: whether the intake took the batch.
    void batchSent(const QString &endpoint, bool delivered);

private:
    enum class Outcome {
        Delivered,
        Retry,
        Rejected
    };
    struct Queue {
        QList<QJsonObject> pending;
        QList<QJsonObject> inFlight;
        int size() const { return int(pending.size() + inFlight.size()); }
    };

    QDateTime now() const;
    void enqueue(Queue &queue, const QJsonObject &item);
    void sendNext();
    void onFinished(QNetworkReply *reply);
    void dropEverything();

    Options m_options;
    QNetworkAccessManager *m_network;
    std::unique_ptr<ClockTimers::Timer> m_timer;
    QString m_distinctId;
    bool m_optedOut = false;
    Queue m_events;
    Queue m_profile;
    Queue *m_sendingFrom = nullptr;
    QPointer<QNetworkReply> m_reply;
    bool m_flushRequested = false;
};
