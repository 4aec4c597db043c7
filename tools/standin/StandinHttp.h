#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>

struct StandinHttpRequest {
    QByteArray method; // "GET", "POST", …
    QString path;      // decoded path, e.g. "/prod/upload"
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// Answers one HTTP request: either whole, or as a stream kept open until close().
class StandinHttpResponder : public QObject {
    Q_OBJECT
public:
    explicit StandinHttpResponder(QTcpSocket *socket, QObject *parent = nullptr);

    void respond(int status, const QByteArray &contentType, const QByteArray &body,
                 const QList<QPair<QByteArray, QByteArray>> &extraHeaders = {});
    void respondJson(int status, const QByteArray &json)
    {
        respond(status, "application/json", json);
    }

    // Streaming: headers now, data as it comes, close() at the end (no Content-Length).
    void startStream(int status, const QByteArray &contentType);
    void write(const QByteArray &data);
    void close();
    // Drops the connection without a proper end (a fault for tests).
    void abort();

    bool isOpen() const;

signals:
    void closed();

private:
    QPointer<QTcpSocket> m_socket;
    bool m_done = false;
};

QByteArray standinReasonPhrase(int status);
