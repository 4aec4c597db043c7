/*
 * Runs one streamed answer at a time, either on a fresh socket per attempt or on a kept connection
 * whose moves ReplyConnectionMachine picks and takeKeptStep carries out. Either way events reach
 * handleEvent, which gathers chunks in m_answer and turns a closing event into an Ending that
 * passes through end() and finish() to onEnd. The owner's callbacks may stop the answer or start
 * another from inside, so state is settled before they run. m_attempt changes whenever an attempt
 * starts or ends, which lets code after a callback notice that.
 */
#include "StreamedAnswer.h"

#include "backend/BackendLogging.h"

StreamedAnswer::StreamedAnswer(const Rules &rules, QObject *parent)
    : QObject(parent), m_rules(rules)
{
    // Makes the timer too, so m_timeout is set before an attempt can start it.
    setClock(nullptr);
}

// The connection is only let go: its callbacks refer to this answer, so they are cleared
// first, and the connection goes with us as our child.
StreamedAnswer::~StreamedAnswer()
{
    for (WebSocketService *socket : {m_socket.data(), m_kept.data()}) {
        if (socket) {
            socket->onConnected = nullptr;
            socket->onEvent = nullptr;
            socket->onDisconnected = nullptr;
        }
    }
}

void StreamedAnswer::setRules(const Rules &rules)
{
    m_rules = rules;
    // The steps get their waits and resend count when they are built, so new rules reach them only
    // by a rebuild, which also discards their progress.
    if (m_kept)
        makeKeptSteps();
}

void StreamedAnswer::setClock(ClockTimers *clock)
{
    m_clock = clock ? clock : &ClockTimers::system();
    m_timeout = m_clock->makeTimer([this] { timeoutRanOut(); });
    if (m_kept)
        makeKeptSteps();
}

void StreamedAnswer::keepConnection(WebSocketService *connection)
{
    m_kept = connection;
    // Built before the callbacks are set, since those use m_keptSteps unchecked.
    makeKeptSteps();
    // Each callback acts only while an answer runs; between answers the connection idles.
    connection->onConnected = [this] {
        if (m_running)
            m_keptSteps->connectionOpened();
    };
    connection->onEvent = [this](const WSIncomingEvent &event) {
        if (m_running)
            handleEvent(event);
    };
    connection->onDisconnected = [this] {
        if (m_running)
            m_keptSteps->connectionDropped();
    };
}

void StreamedAnswer::makeKeptSteps()
{
    m_keptSteps = std::make_unique<ReplyConnectionMachine>(
        [this](ReplyConnectionMachine::Step step) { takeKeptStep(step); },
        ReplyConnectionMachine::Rules{m_rules.connectionWait, m_rules.timeout,
                                      m_rules.resendsBeforeText},
        *m_clock);
}

bool StreamedAnswer::start(const QString &address)
{
    if (m_running)
        return false;
    m_running = true;
    m_address = address;
    m_retries = 0;
    if (m_kept) {
        m_answer.clear();
        m_receivedAnyEvent = false;
        m_connected = false;
        m_giveUpAs.reset();
        ++m_attempt;
        // Comes after the resets: on an open connection the Send step may follow at once, and it
        // sets m_connected.
        m_keptSteps->begin(m_kept->isConnected());
        return true;
    }
    startAttempt();
    return true;
}

void StreamedAnswer::stop()
{
    if (!m_running)
        return;
    // Cleared before the connection is closed, so the kept callbacks ignore the drop this causes.
    m_running = false;
    // Lets handleEvent see, when onText called stop(), that its answer is over.
    ++m_attempt;
    if (m_kept) {
        m_keptSteps->end();
        // Events carry no request id: only closing keeps the rest of this answer out of the
        // next one.
        m_kept->disconnect();
        return;
    }
    dropSocket();
}

void StreamedAnswer::takeKeptStep(ReplyConnectionMachine::Step step)
{
    using Step = ReplyConnectionMachine::Step;
    switch (step) {
    case Step::Send:
        m_connected = true;
        if (m_running && request)
            m_kept->send(request());
        break;
    case Step::Reconnect:
        m_kept->reconnect();
        break;
    case Step::Disconnect:
        // Only the silence or the limit closes the connection; the limit has said so already.
        if (!m_giveUpAs)
            m_giveUpAs = ending(End::TimedOut, m_answer);
        m_kept->disconnect();
        break;
    case Step::ResendAfterReconnect:
        m_answer.clear();
        m_receivedAnyEvent = false;
        m_connected = false;
        m_giveUpAs.reset();
        ++m_attempt;
        m_kept->reconnect();
        // The copy keeps the function alive if the handler replaces onRetry while it runs.
        if (const auto callback = onRetry)
            callback();
        break;
    case Step::GiveUp: {
        // Without a reason noted by Disconnect or by the length limit, the connection went by
        // itself: Dropped. The note is taken out before finish(), because onEnd may start the next
        // answer.
        const Ending given = m_giveUpAs.value_or(ending(End::Dropped, m_answer));
        m_giveUpAs.reset();
        finish(given);
        break;
    }
    }
}

void StreamedAnswer::startAttempt()
{
    m_answer.clear();
    m_receivedAnyEvent = false;
    m_connected = false;
    ++m_attempt;
    auto *socket = new WebSocketService(this);
    socket->setOpeningWait(m_rules.connectionWait);
    m_socket = socket;
    // Each callback acts only for the running attempt's connection.
    socket->onConnected = [this, socket] {
        if (m_socket != socket)
            return;
        m_connected = true;
        if (request)
            socket->send(request());
    };
    socket->onEvent = [this, socket](const WSIncomingEvent &event) {
        if (m_socket == socket)
            handleEvent(event);
    };
    socket->onDisconnected = [this, socket] {
        if (m_socket == socket)
            end(ending(End::Dropped, m_answer));
    };
    // Started before connecting, so the time the connection takes to open counts against the
    // time-out as well.
    startTimeout();
    socket->connect(m_address);
    // An unusable address opens nothing and reports nothing: end on the next turn rather
    // than wait out the time-out.
    if (socket->state() == WebSocketService::State::Closed)
        QMetaObject::invokeMethod(
            this,
            [this, socket] {
                // By the next turn the answer may have been stopped or moved to another socket;
                // then this does nothing.
                if (m_socket == socket)
                    end(ending(End::Dropped, m_answer));
            },
            Qt::QueuedConnection);
}

void StreamedAnswer::startTimeout()
{
    if (m_rules.timeout > std::chrono::milliseconds::zero())
        m_timeout->start(m_rules.timeout);
}

// Takes the attempt's flags as they are now, so it must be called before the next attempt resets
// them.
StreamedAnswer::Ending StreamedAnswer::ending(End end, const QString &text) const
{
    Ending ending;
    ending.end = end;
    ending.text = text;
    ending.receivedAnyEvent = m_receivedAnyEvent;
    ending.connected = m_connected;
    return ending;
}

// May be called again at no cost: once m_socket is null, only the timer is stopped.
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
    const bool isChunk = event.type == QLatin1String("chunk");
    // The argument says whether real text came, which decides if the request may still be resent;
    // an empty chunk does not count. eventsRestartTimeout is read only for a connection of the
    // answer's own.
    if (m_kept)
        m_keptSteps->eventArrived(isChunk && event.content && !event.content->isEmpty());
    else if (m_rules.eventsRestartTimeout)
        startTimeout();
    if (isChunk) {
        if (!event.content)
            return;
        // With "Hel" held and "lo" arriving, from is 3 and onText gets "Hello".
        const qsizetype from = m_answer.size();
        const QStringView kept = fitting(m_rules.maxCharacters, from, *event.content);
        m_answer += kept;
        // Noted because onText may stop the answer. With a limit of 10, 8 held and a chunk of 5, 2
        // are kept, onText still gets all 10, and 2 < 5 then ends the answer as TooLong.
        const quint64 attempt = m_attempt;
        if (onText)
            onText(m_answer, from);
        // Unless onText ended this answer, one past the limit ends here.
        if (m_attempt == attempt && kept.size() < event.content->size())
            end(ending(End::TooLong, m_answer));
    } else if (event.type == QLatin1String("complete")) {
        // The text "complete" carries replaces the collected chunks; they serve only when it is
        // missing or empty. It is measured after trimming, so white space at its ends does not
        // count towards the limit.
        QString final = event.content && !event.content->isEmpty() ? *event.content : m_answer;
        if (m_rules.trimsFinalAnswer)
            final = final.trimmed();
        if (final.size() > m_rules.maxCharacters)
            return end(ending(End::TooLong, fitting(m_rules.maxCharacters, 0, final).toString()));
        Ending completed = ending(End::Completed, final);
        completed.citations = event.citations.value_or(QList<WSCitation>());
        end(completed);
    } else if (event.type == QLatin1String("error")) {
        Ending failed = ending(End::Failed, m_answer);
        failed.detail = event.error ? event.error : event.message;
        failed.errorContent = event.content;
        end(failed);
    } else if (onOtherEvent) {
        onOtherEvent(event);
    }
}

// Serves connections of the answer's own; a kept one has its waits in the steps. With
// retriesAfterTimeout 1, the first time-out raises m_retries to 1 and asks again, and the second
// finds 1 < 1 false and ends the answer.
void StreamedAnswer::timeoutRanOut()
{
    if (!m_running)
        return;
    if (m_retries < m_rules.retriesAfterTimeout) {
        ++m_retries;
        qCInfo(lcBackend, "No answer in time; asking again (%d)", m_retries);
        dropSocket();
        startAttempt();
        if (const auto callback = onRetry)
            callback();
        return;
    }
    end(ending(End::TimedOut, m_answer));
}

// The connection or the steps are wound up before finish(): onEnd may start a new answer, which
// winding up afterwards would cut off. Past the limit on a kept connection, the answer stays
// running until the GiveUp step delivers the stored ending.
void StreamedAnswer::end(Ending ending)
{
    if (!m_kept) {
        dropSocket();
        finish(ending);
    } else if (ending.end == End::TooLong) {
        // Closed, so nothing more of it comes in; the steps give it up.
        m_giveUpAs = std::move(ending);
        m_keptSteps->passedLengthLimit();
    } else {
        m_keptSteps->end();
        finish(ending);
    }
}

void StreamedAnswer::finish(const Ending &ending)
{
    // Cleared before the callback, or a start() made from onEnd would be refused.
    m_running = false;
    ++m_attempt;
    if (const auto callback = onEnd)
        callback(ending);
}

// The result is a view into text, so it lasts no longer than text does.
QStringView StreamedAnswer::fitting(qsizetype limit, qsizetype held, QStringView text)
{
    // Never below zero, even when more is held than the limit allows.
    const qsizetype room = qMax<qsizetype>(0, limit - held);
    if (text.size() <= room)
        return text;
    qsizetype kept = room;
    // With room for 2 units and the second a high surrogate, only 1 is kept, as its other half
    // would not fit.
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.first(kept);
}
