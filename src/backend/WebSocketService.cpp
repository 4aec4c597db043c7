#include "WebSocketService.h"

#include "backend/AESEncryption.h"
#include "backend/BackendLogging.h"
#include "core/WSOutgoingEnvelope.h"
#include "platform/ComputerName.h"
#include "platform/DeploymentSettings.h"

#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QtConcurrent/QtConcurrentRun>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// How long a closed socket may take to finish its closing handshake before it is cut off.
constexpr int kCloseGraceMs = 5000;

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

WebSocketService::WebSocketService(QObject *parent) : QObject(parent)
{
    m_openingTimer.setSingleShot(true);
    QObject::connect(&m_openingTimer, &QTimer::timeout, this, &WebSocketService::openingRanOut);
}

WebSocketService::~WebSocketService()
{
    ++m_generation;
    // The sockets are children and go with us; only our own handlers must not see that.
    if (m_socket)
        QObject::disconnect(m_socket, nullptr, this, nullptr);
}

void WebSocketService::prepareTlsAhead()
{
    static std::once_flag started;
    std::call_once(started, [] {
        (void)QtConcurrent::run([] { (void)QSslConfiguration::defaultConfiguration(); });
    });
}

bool WebSocketService::isUsableAddress(const QString &address)
{
    if (address.isEmpty())
        return false;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("ws") || scheme == QLatin1String("wss")) &&
           !url.host().isEmpty();
}

QString WebSocketService::chatEndpointAddress()
{
    return DeploymentSettings::join(DeploymentSettings::current().chatWebSocketBase,
                                    QStringLiteral("/prod/"))
        .toString();
}

void WebSocketService::connect(const QString &to)
{
    cleanup();
    m_url = to;
    open();
}

void WebSocketService::reconnect()
{
    cleanup();
    open();
}

void WebSocketService::disconnect()
{
    cleanup();
}

void WebSocketService::open()
{
    if (!isUsableAddress(m_url))
        return;
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // An event is a small JSON object; a larger message closes the connection unread.
    socket->setMaxAllowedIncomingMessageSize(maxIncomingMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(maxIncomingMessageBytes);
    m_socket = socket;
    m_state = State::Opening;

    // Every handler runs for this socket only while it is the current one: retire() cuts
    // them off, and post() drops what was queued before that.
    QObject::connect(socket, &QWebSocket::connected, this,
                     [this] { post([this] { handleOpened(); }); });
    QObject::connect(socket, &QWebSocket::disconnected, this,
                     [this] { post([this] { handleLost(); }); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, socket](QAbstractSocket::SocketError) {
                         qCInfo(lcBackend, "Socket error: %s",
                                qUtf8Printable(socket->errorString()));
                         post([this] { handleLost(); });
                     });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this](const QString &text) { deliver(text.toUtf8()); });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this,
                     [this](const QByteArray &bytes) {
                         // Binary frames count when they are UTF-8 text; anything else is dropped
                         // unseen.
                         if (const std::optional<QString> text = strictUtf8(bytes))
                             deliver(text->toUtf8());
                     });
    m_openingTimer.start(m_openingWait);
    socket->open(QUrl(m_url, QUrl::StrictMode));
}

void WebSocketService::cleanup()
{
    ++m_generation;
    m_openingTimer.stop();
    m_connected = false;
    m_state = State::Closed;
    if (QWebSocket *socket = std::exchange(m_socket, nullptr))
        retire(socket);
}

void WebSocketService::retire(QWebSocket *socket)
{
    QObject::disconnect(socket, nullptr, this, nullptr);
    // Freed once the closing handshake is done, so the close frame still goes out; a peer
    // that never answers it is cut off.
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kCloseGraceMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->close(QWebSocketProtocol::CloseCodeNormal);
    else {
        socket->abort();
        socket->deleteLater();
    }
}

void WebSocketService::post(std::function<void()> step)
{
    // Callbacks always come from the event loop, and only while the connection that queued
    // them is still current.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation, step = std::move(step)] {
            if (generation == m_generation)
                step();
        },
        Qt::QueuedConnection);
}

void WebSocketService::deliver(const QByteArray &frame)
{
    const WSIncomingEvent event = WSIncomingEvent::fromFrame(frame);
    post([this, event] {
        // A copy, so the callback may replace itself while it runs.
        if (const auto callback = onEvent)
            callback(event);
    });
}

void WebSocketService::handleOpened()
{
    if (m_state != State::Opening)
        return;
    m_openingTimer.stop();
    m_state = State::Open;
    m_connected = true;
    if (const auto callback = onConnected)
        callback();
}

void WebSocketService::handleLost()
{
    if (m_state != State::Opening && m_state != State::Open)
        return;
    m_openingTimer.stop();
    m_state = State::Failed;
    m_connected = false;
    if (const auto callback = onDisconnected)
        callback();
}

void WebSocketService::openingRanOut()
{
    if (m_state != State::Opening)
        return;
    // The stalled socket's own end, which abort() may announce, is not a second loss.
    if (QWebSocket *socket = std::exchange(m_socket, nullptr))
        retire(socket);
    ++m_generation;
    handleLost();
}

void WebSocketService::send(const WSRequestPayload &request)
{
    // Every request names the computer it comes from.
    WSRequestPayload payload = request;
    if (payload.device_name.isEmpty())
        payload.device_name = ComputerName::current();
    const std::optional<QString> json = strictUtf8(payload.toJson());
    if (!json)
        return;
    const std::optional<QString> body = AESEncryption::shared().encrypt(*json);
    if (!body)
        return;
    WSOutgoingEnvelope envelope;
    envelope.body = *body;
    const std::optional<QString> frame = strictUtf8(envelope.toJson());
    if (!frame || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->sendTextMessage(*frame);
}
