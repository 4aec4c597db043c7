#include "StreamedAnswer.h"

#include "backend/BackendLogging.h"

StreamedAnswer::StreamedAnswer(const Rules &rules, QObject *parent)
    : QObject(parent), m_rules(rules)
{
    setClock(nullptr);
}

// The connection is only let go: its callbacks refer to this answer, so they are cleared
// first, and the connection goes with us as our child.
StreamedAnswer::~StreamedAnswer()
{
    if (m_socket) {
        m_socket->onConnected = nullptr;
        m_socket->onEvent = nullptr;
        m_socket->onDisconnected = nullptr;
    }
}

void StreamedAnswer::setClock(ClockTimers *clock)
{
    m_timeout = (clock ? *clock : ClockTimers::system()).makeTimer([this] { timeoutRanOut(); });
}

bool StreamedAnswer::start(const QString &address)
{
    if (m_running)
        return false;
    m_running = true;
    m_address = address;
    m_retries = 0;
    startAttempt();
    return true;
}

void StreamedAnswer::stop()
{
    if (!m_running)
        return;
    m_running = false;
    dropSocket();
}

void StreamedAnswer::startAttempt()
{
    m_answer.clear();
    m_receivedAnyEvent = false;
    auto *socket = new WebSocketService(this);
    socket->setOpeningWait(m_rules.connectionWait);
    m_socket = socket;
    // Each callback acts only for the running attempt's connection.
    socket->onConnected = [this, socket] {
        if (m_socket == socket && request)
            socket->send(request());
    };
    socket->onEvent = [this, socket](const WSIncomingEvent &event) {
        if (m_socket == socket)
            handleEvent(event);
    };
    socket->onDisconnected = [this, socket] {
        if (m_socket == socket)
            end({End::Dropped, m_answer, std::nullopt, m_receivedAnyEvent});
    };
    m_timeout->start(m_rules.timeout);
    socket->connect(m_address);
    // An unusable address opens nothing and reports nothing: end on the next turn rather
    // than wait out the time-out.
    if (socket->state() == WebSocketService::State::Closed)
        QMetaObject::invokeMethod(
            this,
            [this, socket] {
                if (m_socket == socket)
                    end({End::Dropped, m_answer, std::nullopt, false});
            },
            Qt::QueuedConnection);
}

void StreamedAnswer::dropSocket()
{
    m_timeout->stop();
    if (WebSocketService *socket = m_socket) {
        m_socket = nullptr;
        socket->onConnected = nullptr;
        socket->onEvent = nullptr;
        socket->onDisconnected = nullptr;
        // Closing it drops whatever of the answer it had queued.
        socket->disconnect();
        // It may be the one calling us right now.
        socket->deleteLater();
    }
}

void StreamedAnswer::handleEvent(const WSIncomingEvent &event)
{
    m_receivedAnyEvent = true;
    if (m_rules.eventsRestartTimeout)
        m_timeout->start(m_rules.timeout);
    if (event.type == QLatin1String("chunk")) {
        if (!event.content)
            return;
        const QStringView kept = fitting(m_rules.maxCharacters, m_answer.size(), *event.content);
        m_answer += kept;
        const WebSocketService *attempt = m_socket;
        if (onText)
            onText(m_answer);
        // Unless onText stopped this answer, one past the limit ends here.
        if (m_socket == attempt && kept.size() < event.content->size())
            end({End::TooLong, m_answer, std::nullopt, true});
    } else if (event.type == QLatin1String("complete")) {
        const QString final =
            (event.content && !event.content->isEmpty() ? *event.content : m_answer).trimmed();
        if (final.size() > m_rules.maxCharacters)
            end({End::TooLong, fitting(m_rules.maxCharacters, 0, final).toString(), std::nullopt,
                 true});
        else
            end({End::Completed, final, std::nullopt, true});
    } else if (event.type == QLatin1String("error")) {
        end({End::Failed, m_answer, event.error ? event.error : event.message, true});
    }
}

void StreamedAnswer::timeoutRanOut()
{
    if (!m_running)
        return;
    if (m_retries < m_rules.retriesAfterTimeout) {
        ++m_retries;
        qCInfo(lcBackend, "No answer in time; asking again (%d)", m_retries);
        dropSocket();
        startAttempt();
        return;
    }
    end({End::TimedOut, m_answer, std::nullopt, m_receivedAnyEvent});
}

void StreamedAnswer::end(Ending ending)
{
    m_running = false;
    dropSocket();
    if (const auto callback = onEnd)
        callback(ending);
}

QStringView StreamedAnswer::fitting(qsizetype limit, qsizetype held, QStringView text)
{
    const qsizetype room = qMax<qsizetype>(0, limit - held);
    if (text.size() <= room)
        return text;
    qsizetype kept = room;
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.first(kept);
}
