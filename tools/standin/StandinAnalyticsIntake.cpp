/*
 * Takes the two analytics routes, checks each posted batch and keeps what passes in memory, so
 * that a test can read it back. Both routes lead to one handler, which counts the request, spends
 * a scripted failure if one is left, then validates the whole body before it stores anything. A
 * stored batch is answered with 200 and announced by a signal. The stored lists, the counters and
 * the failure script live until they are cleared.
 */
#include "StandinAnalyticsIntake.h"

#include <QJsonArray>
#include <QJsonDocument>

STANDIN_MODULE(StandinAnalyticsIntake);

namespace {

// Success gives {"error":null,"status":1}. Failure gives status 0 with the reason as a string, so
// the error member is present either way.
QByteArray statusBody(bool ok, const QString &error = {})
{
    QJsonObject o{{QStringLiteral("status"), ok ? 1 : 0},
                  {QStringLiteral("error"), ok ? QJsonValue() : QJsonValue(error)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

void StandinAnalyticsIntake::install(StandinServer &server)
{
    server.addRoute("POST", QStringLiteral("/analytics/track"),
                    [this](const StandinHttpRequest &request, StandinHttpResponder *responder) {
                        handle(QStringLiteral("track"), request, responder);
                    });
    server.addRoute("POST", QStringLiteral("/analytics/engage"),
                    [this](const StandinHttpRequest &request, StandinHttpResponder *responder) {
                        handle(QStringLiteral("engage"), request, responder);
                    });
}

void StandinAnalyticsIntake::failNextRequests(int count, int status)
{
    // A new call replaces what is left of an earlier script; the counts do not add up.
    m_failuresLeft = count;
    m_failureStatus = status;
}

void StandinAnalyticsIntake::clear()
{
    m_events.clear();
    m_profileUpdates.clear();
    m_requestCount = 0;
    m_acceptedBatches = 0;
    // The failure status may stay as it is: it is read only while failures are left, and
    // failNextRequests sets both together.
    m_failuresLeft = 0;
}

void StandinAnalyticsIntake::handle(const QString &endpoint, const StandinHttpRequest &request,
                                    StandinHttpResponder *responder)
{
    // Counted before any check, so scripted failures and malformed bodies show up in the request
    // count too.
    ++m_requestCount;
    if (m_failuresLeft > 0) {
        --m_failuresLeft;
        responder->respondJson(m_failureStatus,
                               statusBody(false, QStringLiteral("scripted failure")));
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        responder->respondJson(400, statusBody(false, QStringLiteral("body must be a JSON array")));
        return;
    }
    const QJsonArray batch = doc.array();
    // The whole batch is checked before the first append, so one bad item refuses it all and
    // leaves the lists untouched. An empty array passes and counts as an accepted batch of size 0.
    for (const QJsonValue &item : batch) {
        if (!item.isObject()) {
            responder->respondJson(
                400, statusBody(false, QStringLiteral("every item must be an object")));
            return;
        }
    }
    QList<QJsonObject> &target = endpoint == QLatin1String("track") ? m_events : m_profileUpdates;
    for (const QJsonValue &item : batch)
        target.append(item.toObject());
    ++m_acceptedBatches;
    responder->respondJson(200, statusBody(true));
    // Emitted last, so a listener finds the items stored and the batch counted.
    emit batchAccepted(endpoint, int(batch.size()));
}
