#pragma once

#include "StandinHttp.h"

#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <memory>

class QWebSocket;
class QWebSocketServer;
class StandinServer;

// One endpoint family of the stand-in (chat socket, uploads, configuration tree, …).
class StandinModule : public QObject {
    Q_OBJECT
public:
    ~StandinModule() override = default;
    virtual void install(StandinServer &server) = 0;
};

// Modules register themselves with STANDIN_MODULE(Type) in their .cpp file.
void standinRegisterModule(std::function<StandinModule *()> factory);
#define STANDIN_MODULE(Type)                                                                       \
    static const bool Type##_standinRegistered =                                                   \
        (standinRegisterModule([] { return static_cast<StandinModule *>(new Type); }), true)

// One port on 127.0.0.1 for every endpoint: a small HTTP front that routes plain requests
// and hands WebSocket upgrades to QWebSocketServer, after letting a route refuse the
// handshake or hold it unfinished.
class StandinServer : public QObject {
    Q_OBJECT
public:
    using HttpHandler = std::function<void(const StandinHttpRequest &, StandinHttpResponder *)>;
    enum class UpgradeDecision {
        Accept,
        Refuse,
        Stall
    };
    using UpgradeFilter = std::function<UpgradeDecision(const StandinHttpRequest &)>;
    using WebSocketHandler = std::function<void(QWebSocket *, const StandinHttpRequest &)>;

    static constexpr quint16 defaultPort = 18400;

    explicit StandinServer(QObject *parent = nullptr);
    ~StandinServer() override;

    // 0 picks a free port.
    bool listen(quint16 port = 0);
    quint16 port() const;
    QUrl httpBase() const;      // http://127.0.0.1:<port>
    QUrl webSocketBase() const; // ws://127.0.0.1:<port>

    // Longest matching path prefix wins; an empty method matches any.
    void addRoute(const QByteArray &method, const QString &pathPrefix, HttpHandler handler);
    void addWebSocketRoute(const QString &path, WebSocketHandler handler,
                           UpgradeFilter filter = {});

    template <typename T> T *module() const
    {
        for (StandinModule *m : m_modules)
            if (auto *t = qobject_cast<T *>(m))
                return t;
        return nullptr;
    }
    const QList<StandinModule *> &modules() const { return m_modules; }

    // Requests seen, for tests: "METHOD path".
    QStringList requestLog() const { return m_requestLog; }
    int openConnectionCount() const;

signals:
    void requestReceived(const StandinHttpRequest &request);

private:
    struct Route {
        QByteArray method;
        QString prefix;
        HttpHandler handler;
    };
    struct WsRoute {
        QString path;
        WebSocketHandler handler;
        UpgradeFilter filter;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    const WsRoute *findWebSocketRoute(const QString &path) const;
    void dispatch(QTcpSocket *socket, const StandinHttpRequest &request);

    QTcpServer m_tcp;
    std::unique_ptr<QWebSocketServer> m_ws;
    QList<Route> m_routes;
    QList<WsRoute> m_wsRoutes;
    QList<StandinModule *> m_modules;
    QHash<QWebSocket *, StandinHttpRequest> m_pendingUpgrades;
    QList<StandinHttpRequest> m_upgradeQueue;
    QList<QPointer<QTcpSocket>> m_stalled;
    QStringList m_requestLog;
};

// Parses a request head and body from raw bytes; false while incomplete or malformed
// (malformed sets *bad).
bool standinParseRequest(const QByteArray &raw, StandinHttpRequest *request, qsizetype *consumed,
                         bool *bad);
