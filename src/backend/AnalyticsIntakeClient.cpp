/*
 * Collects events and profile updates as JSON objects and posts them in batches, one request at a
 * time. track() and peopleSet() append to a bounded queue. The timer or a caller's flush() leads
 * to sendNext(), which moves a batch from pending to inFlight, and onFinished() then drops the
 * batch or puts it back and decides whether to go on. A non-null m_reply means a request is out,
 * and m_sendingFrom then names the queue its batch came from.
 */
#include "AnalyticsIntakeClient.h"

#include "ReplyLimits.h"

#include "platform/DeploymentSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>

namespace {

// Limits silence, not total time: bytes that keep arriving hold this timeout off, which is why the
// deadline below exists as well.
constexpr int requestTimeoutMs = 30000;
// The whole request, however slowly its answer trickles in.
constexpr std::chrono::milliseconds requestDeadline{std::chrono::minutes(2)};

QJsonValue toJson(const QVariant &value)
{
    // Dates go out in UTC with milliseconds, so 14:00 at an offset of +02:00 is written as
    // 12:00:00.000Z.
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    return QJsonValue::fromVariant(value);
}

QJsonObject toJson(const QVariantMap &map)
{
    QJsonObject o;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        o.insert(it.key(), toJson(it.value()));
    return o;
}

} // namespace

AnalyticsIntakeClient::AnalyticsIntakeClient(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this))
{
    // Both need at least 1. With a batch size of 0, sendNext() would take nothing from pending and
    // post empty arrays without end; with a bound of 0, enqueue() would discard an entry as soon
    // as it was added.
    m_options.maxQueued = qMax(1, m_options.maxQueued);
    m_options.batchSize = qMax(1, m_options.batchSize);
    ClockTimers &timers = m_options.clock ? *m_options.clock : ClockTimers::system();
    m_timer = timers.makeTimer([this] {
        // The callback arms the timer again itself, so the next tick does not depend on how the
        // request turns out.
        m_timer->start(m_options.flushInterval);
        flush();
    });
    m_timer->start(m_options.flushInterval);
}

AnalyticsIntakeClient::~AnalyticsIntakeClient()
{
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // Cleared before abort(), which emits finished during the call; onFinished() then sees a
        // reply that is no longer current and leaves the queues alone.
        m_reply = nullptr;
        reply->abort();
    }
}

QDateTime AnalyticsIntakeClient::now() const
{
    return (m_options.clock ? *m_options.clock : ClockTimers::system()).now();
}

void AnalyticsIntakeClient::identify(const QString &distinctId)
{
    m_distinctId = distinctId;
}

void AnalyticsIntakeClient::optInTracking()
{
    m_optedOut = false;
}

void AnalyticsIntakeClient::optOutTracking()
{
    m_optedOut = true;
    dropEverything();
}

void AnalyticsIntakeClient::dropEverything()
{
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr; // so its finished signal is ignored
        reply->abort();
        reply->deleteLater();
    }
    m_sendingFrom = nullptr;
    m_flushRequested = false;
    m_events = Queue{};
    m_profile = Queue{};
}

void AnalyticsIntakeClient::enqueue(Queue &queue, const QJsonObject &item)
{
    // The batch in flight counts towards the bound. With a bound of 1000 and 50 in flight, 950
    // entries may wait, and one more pushes out the oldest of them. If the batch alone fills the
    // bound, the new entry itself is dropped.
    queue.pending.append(item);
    // Over the bound the oldest waiting entries go; a batch on the wire is never cut.
    while (queue.size() > m_options.maxQueued && !queue.pending.isEmpty())
        queue.pending.removeFirst();
}

void AnalyticsIntakeClient::track(const QString &event, const QVariantMap &properties)
{
    if (m_optedOut)
        return;
    QJsonObject props = toJson(properties);
    // Inserted after the caller's properties, so these names win over equal keys in them. Identity
    // and time are fixed here, at queueing: a later identify() does not change entries that
    // already wait.
    props.insert(QStringLiteral("token"), m_options.projectToken);
    props.insert(QStringLiteral("distinct_id"), m_distinctId);
    props.insert(QStringLiteral("time"), now().toMSecsSinceEpoch());
    // Lets the intake drop a duplicate when a delivered batch is sent again after a lost answer.
    props.insert(QStringLiteral("$insert_id"), QUuid::createUuid().toString(QUuid::Id128));
    enqueue(m_events,
            QJsonObject{{QStringLiteral("event"), event}, {QStringLiteral("properties"), props}});
}

void AnalyticsIntakeClient::peopleSet(const QVariantMap &properties)
{
    if (m_optedOut)
        return;
    enqueue(m_profile, QJsonObject{{QStringLiteral("$token"), m_options.projectToken},
                                   {QStringLiteral("$distinct_id"), m_distinctId},
                                   {QStringLiteral("$time"), now().toMSecsSinceEpoch()},
                                   {QStringLiteral("$set"), toJson(properties)}});
}

int AnalyticsIntakeClient::queuedEventCount() const
{
    return m_events.size();
}

int AnalyticsIntakeClient::queuedProfileUpdateCount() const
{
    return m_profile.size();
}

void AnalyticsIntakeClient::flush()
{
    if (m_optedOut)
        return;
    if (m_reply) {
        // Matters when the current batch has to be retried; after a delivered or rejected one,
        // onFinished() goes on to the next batch anyway.
        m_flushRequested = true;
        return;
    }
    sendNext();
}

void AnalyticsIntakeClient::sendNext()
{
    // A receiver of batchSent may have called flush() and started a request already. The
    // sendNext() that follows the signal in onFinished() must then not start a second one.
    if (m_reply)
        return;
    // Events go first; profile updates wait until no event is pending.
    Queue *queue = !m_events.pending.isEmpty()    ? &m_events
                   : !m_profile.pending.isEmpty() ? &m_profile
                                                  : nullptr;
    if (!queue) {
        m_flushRequested = false;
        return;
    }
    // With 120 entries waiting and a batch size of 50, three successful requests carry 50, 50 and
    // 20.
    const qsizetype count = qMin<qsizetype>(m_options.batchSize, queue->pending.size());
    queue->inFlight = queue->pending.mid(0, count);
    queue->pending.remove(0, count);
    m_sendingFrom = queue;

    QJsonArray batch;
    for (const QJsonObject &item : std::as_const(queue->inFlight))
        batch.append(item);
    const QString endpoint =
        queue == &m_events ? QStringLiteral("track") : QStringLiteral("engage");
    QNetworkRequest request(DeploymentSettings::join(m_options.intakeBase, endpoint));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(requestTimeoutMs);
    QNetworkReply *reply =
        m_network->post(request, QJsonDocument(batch).toJson(QJsonDocument::Compact));
    // The answer is never looked at, yet it is taken in until the reply goes.
    ReplyLimits::limitBody(reply, maxAnswerBytes);
    ReplyLimits::limitDuration(
        reply, requestDeadline,
        ReplyLimits::schedulerOn(m_options.clock ? *m_options.clock : ClockTimers::system()));
    reply->setProperty("endpoint", endpoint);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void AnalyticsIntakeClient::onFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return; // dropped by an opt-out
    // Cleared before batchSent is emitted, so a receiver sees isSending() as false and can flush
    // at once.
    m_reply = nullptr;
    Queue *queue = m_sendingFrom;
    m_sendingFrom = nullptr;

    // Without an HTTP answer the attribute is empty and the status becomes 0, which ends in Retry.
    // So do 408, 429, 5xx and a 200 whose transfer broke off with an error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    Outcome outcome = Outcome::Retry;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        outcome = Outcome::Delivered;
    else if (status >= 400 && status < 500 && status != 408 && status != 429)
        outcome = Outcome::Rejected; // the intake refuses this batch; sending it again cannot help

    if (outcome == Outcome::Retry) {
        // Back to the front, in order; the bound still holds because the total did not grow.
        queue->pending = queue->inFlight + queue->pending;
    }
    queue->inFlight.clear();
    const QString endpoint = reply->property("endpoint").toString();
    emit batchSent(endpoint, outcome == Outcome::Delivered);

    // A rejected batch is gone, so the next one may go out. After a retry the queue rests until
    // the next flush, which keeps an unreachable intake from being called in a tight loop.
    if (outcome != Outcome::Retry) {
        sendNext();
    } else if (m_flushRequested) {
        // A flush asked for while this batch was out gets its own attempt.
        m_flushRequested = false;
        sendNext();
    }
}
