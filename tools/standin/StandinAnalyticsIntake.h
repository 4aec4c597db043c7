#pragma once

#include "StandinServer.h"

#include <QJsonObject>
#include <QList>

// The analytics intake under "/analytics": POST "/analytics/track" takes a JSON array of
// events ({"event", "properties"}), POST "/analytics/engage" a JSON array of profile updates
// ({"$token", "$distinct_id", "$set", …}). Accepted batches are kept for inspection.
class StandinAnalyticsIntake : public StandinModule {
    Q_OBJECT
public:
    void install(StandinServer &server) override;

    // Every event and profile update accepted so far, oldest first.
    QList<QJsonObject> events() const { return m_events; }
    QList<QJsonObject> profileUpdates() const { return m_profileUpdates; }
    // Requests that reached the intake, refused ones included.
    int requestCount() const { return m_requestCount; }
    int acceptedBatchCount() const { return m_acceptedBatches; }

    // Test control: answer the next `count` requests with `status` and keep nothing of them.
    void failNextRequests(int count, int status = 503);
    void clear();

signals:
    void batchAccepted(const QString &endpoint, int size);

private:
    void handle(const QString &endpoint, const StandinHttpRequest &request,
                StandinHttpResponder *responder);

    QList<QJsonObject> m_events;
    QList<QJsonObject> m_profileUpdates;
    int m_requestCount = 0;
    int m_acceptedBatches = 0;
    int m_failuresLeft = 0;
    int m_failureStatus = 503;
};
