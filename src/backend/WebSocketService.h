#pragma once

#include "core/WSIncomingEvent.h"
#include "core/WSRequestPayload.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

class QWebSocket;

// One connection to the chat backend. Every feature that talks to the backend owns its own
// instance; instances are never shared. Lives and is used on the main thread.
//
// Callbacks are plain std::function members so that an owner can swap one and put the
// previous one back (the chat engine does this while it waits for a connection). They run
// on the main thread, always from the event loop (never inside connect(), send() or
// disconnect()), and only for the current connection: once a connection is closed or
// replaced, nothing of it reaches the owner any more, not even a frame that had already
// arrived. A callback may replace any callback, call connect()/reconnect()/disconnect(), or
// deleteLater() the service.
//
//   state      entered by                                   left by
//   Closed     creation, disconnect(), a bad address         connect()/reconnect() with a good one
//   Opening    connect()/reconnect() with a good address     open (-> Open), failure (-> Failed)
//   Open       the handshake finished; onConnected ran       close or failure (-> Failed)
//   Failed     the connection closed or broke, or did not     disconnect(), connect(), reconnect()
//              open within the opening wait; onDisconnected
//              ran (once per connection)
//
// A handshake that stalls ends as a refused one once the opening wait has passed, so every
// owner hears of it through onDisconnected and takes its own failure path.
class WebSocketService : public QObject {
    Q_OBJECT
public:
    enum class State {
        Closed,
        Opening,
        Open,
        Failed
    };
    Q_ENUM(State)

    // The largest message taken in: a whole answer with its sources fits many times over.
    static constexpr quint64 maxIncomingMessageBytes = quint64(16) * 1024 * 1024;
    // As long as the chat reply waits for a connection.
    static constexpr std::chrono::milliseconds defaultOpeningWait{5000};

    explicit WebSocketService(QObject *parent = nullptr);
    ~WebSocketService() override;

    std::function<void(const WSIncomingEvent &)> onEvent; // once per received frame, in order
    std::function<void()> onConnected;                    // the current connection opened
    std::function<void()> onDisconnected;                 // it closed, failed or never opened

    // Closes any current connection as disconnect() does, remembers the address and opens a
    // new connection to it. An address that is empty, not valid in strict parsing, not ws://
    // or wss://, or without a host leaves the service Closed and calls nothing. wss:// keeps
    // certificate checks on.
    void connect(const QString &to);
    // connect() with the remembered address.
    void reconnect();
    // Closes the current connection with code 1000 and calls nothing.
    void disconnect();
    // Payload JSON -> AES -> {"action":"dudavaMessageNew","body":…} as one text frame. Drops
    // the request silently when any step fails or no connection is open.
    void send(const WSRequestPayload &payload);

    bool isConnected() const { return m_connected; }
    State state() const { return m_state; }
    // The address last given to connect(); reconnect() uses it.
    QString webSocketURL() const { return m_url; }
    void setWebSocketURL(const QString &url) { m_url = url; }
    // How long a handshake may take; applies to connections opened afterwards.
    std::chrono::milliseconds openingWait() const { return m_openingWait; }
    void setOpeningWait(std::chrono::milliseconds wait) { m_openingWait = wait; }

    // Sets the TLS library up on a pool thread. Every socket, a ws:// one too, reads the
    // default TLS settings when it is made, and the first reading loads and seeds the library:
    // started early, that work is done before the first connection, off the main thread.
    // Needs the application object; later calls do nothing.
    static void prepareTlsAhead();

    static bool isUsableAddress(const QString &address);
    // The chat endpoint every owner connects to: the deployment's chat WebSocket base + "/prod/".
    static QString chatEndpointAddress();

private:
    void open();
    void cleanup();
    void retire(QWebSocket *socket);
    void post(std::function<void()> step);
    void deliver(const QByteArray &frame);
    void handleOpened();
    void handleLost();
    void openingRanOut();

    QWebSocket *m_socket = nullptr;
    QString m_url;
    State m_state = State::Closed;
    bool m_connected = false;
    std::chrono::milliseconds m_openingWait = defaultOpeningWait;
    QTimer m_openingTimer;
    quint64 m_generation = 0; // grows with every close or replacement; stale steps check it
};
