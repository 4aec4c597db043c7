#pragma once

#include "StandinServer.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QTimer>

// The configuration database under "/configdb", speaking its REST protocol:
//   GET  <path>.json                               the value (null when missing)
//   GET  <path>.json, Accept: text/event-stream    "put" of the whole value, then every
//                                                  change below it, and "keep-alive"
//   PUT / PATCH / DELETE <path>.json               writes, pushed to the open streams
// The tree starts from data/config-tree.json, whose addresses of the stand-in's own pictures
// name its default port: each is served naming the port it listens on. With a required auth token
// set, requests without "?auth=<token>" are refused with 401 like the real service does. Tests
// drive changes and faults through the public calls below.
class StandinConfigDatabase : public StandinModule {
    Q_OBJECT
public:
    static inline const QString pathPrefix = QStringLiteral("/configdb");

    StandinConfigDatabase();
    void install(StandinServer &server) override;

    // The tree file shipped with the stand-in.
    static QJsonValue loadDefaultTree();
    QJsonValue tree() const { return m_tree; }
    // Replaces the whole tree; every open stream gets its new value.
    void setTree(const QJsonValue &tree);
    QJsonValue valueAt(const QString &path) const;

    // Writes as the REST PUT and PATCH do, then tells the streams it concerns: one under
    // the path gets the event at its relative path, one above it a "put" of its new value.
    void put(const QString &path, const QJsonValue &data);
    void patch(const QString &path, const QJsonObject &data);
    // Sends one raw event to the streams open at exactly `path` ("" for all streams).
    void sendEvent(const QString &path, const QByteArray &event, const QByteArray &data);
    void sendKeepAlive();
    void setKeepAliveInterval(int milliseconds); // 0: none; 30 s by default

    // Stream faults, for every open stream at or below `path` ("" for all).
    void cancelStreams(const QString &path = QString()); // "cancel", then the end
    void revokeAuth(const QString &path = QString());    // "auth_revoked", then the end
    void dropStreams(const QString &path = QString());   // connection cut, no event
    void closeStreams(const QString &path = QString());  // a clean end, no event
    // New streams at or below `path` open but send nothing until released.
    void holdStreams(const QString &path);
    void releaseHeldStreams();
    // The next `count` stream requests are answered with `status` and no stream.
    void failNextStreams(int status, int count = 1);

    // One-shot read faults: the next `count` reads answer `status`, or never answer.
    void failNextReads(int status, int count = 1);
    void hangNextReads(int count = 1);

    void setRequiredAuth(const QString &token); // empty: none

    int openStreamCount(const QString &path = QString()) const;
    int streamRequestCount(const QString &path = QString()) const;
    int readRequestCount(const QString &path = QString()) const;

    static QString normalisedPath(const QString &path);

signals:
    void streamOpened(const QString &path);
    void streamClosed(const QString &path);

private:
    struct Stream {
        QPointer<StandinHttpResponder> responder;
        QString path;
        bool held = false;
    };

    void handle(const StandinHttpRequest &request, StandinHttpResponder *responder);
    void openStream(const QString &path, StandinHttpResponder *responder);
    void notifyStreams(const QString &changedPath, const QByteArray &event, const QJsonValue &data,
                       const QStringList &touched);
    void endStreams(const QString &path, const QByteArray &event, bool cut);
    static void writeEvent(StandinHttpResponder *responder, const QByteArray &event,
                           const QByteArray &data);
    QByteArray putEvent(const QString &path, const QJsonValue &data) const;
    QJsonValue served(const QJsonValue &value) const;
    static bool isAtOrBelow(const QString &path, const QString &ancestor);
    void prune();

    const StandinServer *m_server = nullptr;
    QJsonValue m_tree;
    QList<Stream> m_streams;
    QList<QPointer<StandinHttpResponder>> m_hungReads;
    QStringList m_heldPrefixes;
    QTimer m_keepAlive;
    QString m_requiredAuth;
    int m_failStreamsStatus = 0;
    int m_failStreamsCount = 0;
    int m_failReadsStatus = 0;
    int m_failReadsCount = 0;
    int m_hangReadsCount = 0;
    QStringList m_streamRequests;
    QStringList m_readRequests;
};
