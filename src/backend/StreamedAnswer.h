#pragma once

#include "backend/WebSocketService.h"
#include "platform/ClockTimers.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// One answer of the chat backend, streamed on a connection of its own: the connection opens,
// the request goes out when it is open, the "chunk" texts collect under a length limit, and
// the answer ends with "complete", "error", the connection's end, the time-out or the limit.
// Every end closes the connection, and nothing it had queued reaches the owner after that.
// Main thread only.
//
// Its users give it their own rules; where they differ, it is here:
//
//   user                 time-out                       after a time-out     length limit
//   code-tool run        30 s, every event restarts it  one fresh attempt    1,000,000
//   prompt enhancement   60 s from the start            ends                 the chat reply's
//
// The chat reply takes other steps and keeps its own machine (ReplyConnectionMachine): its
// connection is the chat session's, opened before a reply and kept after it, a reply waits
// for it to open, and a reply that drops before any text is sent again; it shares only the
// cut at the length limit (fitting). The image run is no stream: it posts a job over HTTP and
// polls it.
class StreamedAnswer : public QObject {
public:
    struct Rules {
        // The most text the answer may hold, in UTF-16 code units; past it the answer is cut.
        qsizetype maxCharacters = 0;
        // How long an attempt may last without ending.
        std::chrono::milliseconds timeout{0};
        // Every event of the attempt starts the time-out again (a wait for the next event)
        // rather than it counting from the attempt's start.
        bool eventsRestartTimeout = false;
        // Time-outs answered with a fresh attempt on a new connection before the answer ends.
        int retriesAfterTimeout = 0;
        // How long the connection may take to open.
        std::chrono::milliseconds connectionWait = WebSocketService::defaultOpeningWait;
    };

    enum class End {
        Completed, // "complete": text is the final answer, trimmed (it may be empty)
        Failed,    // "error": detail is its error text, else its message, if any
        Dropped,   // the connection closed or never opened: text is what had come
        TimedOut,  // the last time-out ran out: text is what had come
        TooLong,   // the answer passed the limit: text is the part that fits
    };
    struct Ending {
        End end = End::Completed;
        QString text;
        std::optional<QString> detail;
        // Any event at all arrived on the attempt that ended.
        bool receivedAnyEvent = false;
    };

    // The request, built when each attempt's connection opens.
    std::function<WSRequestPayload()> request;
    // The answer so far, after each chunk with a text.
    std::function<void(const QString &answer)> onText;
    // The answer ended by itself (never after stop()); the connection is closed already.
    std::function<void(const Ending &ending)> onEnd;

    explicit StreamedAnswer(const Rules &rules, QObject *parent = nullptr);
    ~StreamedAnswer() override;

    // Set while idle.
    void setRules(const Rules &rules) { m_rules = rules; }
    const Rules &rules() const { return m_rules; }
    // Where the time-out waits: the system's timers when none (they must outlive this). Set
    // while idle.
    void setClock(ClockTimers *clock);

    // Opens the first attempt's connection. False, and nothing happens, while one runs. An
    // unusable address ends the answer as Dropped on the next turn of the event loop.
    bool start(const QString &address);
    // Ends the answer without onEnd and closes its connection; nothing while idle.
    void stop();

    bool isRunning() const { return m_running; }
    // Fresh attempts after a time-out so far; zero again when the next answer starts.
    int retryCount() const { return m_retries; }
    // The running attempt's connection; none while idle.
    WebSocketService *socket() const { return m_socket; }

    // What of `text` an answer already holding `held` characters may take under `limit`: all
    // of it, or the part that fits, never ending in half a surrogate pair.
    static QStringView fitting(qsizetype limit, qsizetype held, QStringView text);

private:
    void startAttempt();
    void dropSocket();
    void handleEvent(const WSIncomingEvent &event);
    void timeoutRanOut();
    void end(Ending ending);

    Rules m_rules;
    QString m_address;
    QPointer<WebSocketService> m_socket;
    std::unique_ptr<ClockTimers::Timer> m_timeout;
    bool m_running = false;
    bool m_receivedAnyEvent = false;
    int m_retries = 0;
    QString m_answer; // of the current attempt
};
