#pragma once

#include "backend/ReplyConnectionMachine.h"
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

// One answer of the chat backend, streamed on a connection: the connection opens, the
// request goes out when it is open, the "chunk" texts collect under a length limit, and the
// answer ends with "complete", "error", the connection's end, the time-out or the limit.
// Nothing the connection had queued for an ended answer reaches the owner. Main thread only.
//
// Its users give it their own rules; where they differ, it is here:
//
//   user                connection         time-out                  after a drop, a wait or
//                                                                    a time-out
//   code-tool run       one per attempt    30 s, restarted by every  one fresh attempt after
//                                          event                     a time-out, else ends
//   prompt enhancement  one per attempt    60 s, restarted by every  ends
//   (composer, image                       event
//   screen)
//   chat reply          kept across        60 s, restarted by every  re-sent twice while no
//                       replies            event, not while waiting  text came, else ends
//                                          for the connection
//
// A connection of its own is opened for each attempt and closed at every end. A kept one
// (keepConnection) is its owner's, opened before an answer and left open after "complete" and
// "error": an answer goes out on it at once when it is open, else it is reopened and waited
// for; ReplyConnectionMachine decides those steps. The image run is no stream: it posts a job
// over HTTP and polls it.
class StreamedAnswer : public QObject {
public:
    // The longest answer its users take, in UTF-16 code units: several times the longest
    // answer a model writes, yet a chat holding it is stored, opened and shown at once.
    static constexpr qsizetype longestAnswer = 512 * 1024;
    // How long a prompt rewrite (the composer's, the image screen's) waits for its next event.
    static constexpr std::chrono::milliseconds promptRewriteSilence{60'000};

    struct Rules {
        // The most text the answer may hold, in UTF-16 code units; past it the answer is cut.
        qsizetype maxCharacters = 0;
        // How long an attempt may last without ending; zero: an attempt on a connection of
        // its own lasts as long as the connection does.
        std::chrono::milliseconds timeout{0};
        // Every event of the attempt starts the time-out again (a wait for the next event)
        // rather than it counting from the attempt's start.
        bool eventsRestartTimeout = false;
        // Time-outs answered with a fresh attempt on a new connection before the answer ends.
        int retriesAfterTimeout = 0;
        // How long the connection may take to open.
        std::chrono::milliseconds connectionWait = WebSocketService::defaultOpeningWait;
        // On a kept connection: drops, waits and time-outs before any text answered by sending
        // the request again on the reopened connection.
        int resendsBeforeText = 0;
        // The final answer loses its leading and trailing white space.
        bool trimsFinalAnswer = true;
    };

    enum class End {
        Completed, // "complete": text is the final answer, trimmed (it may be empty)
        Failed,    // "error": detail is its error text, else its message, if any, and
                   // errorContent its content
        Dropped,   // the connection closed or never opened: text is what had come
        TimedOut,  // the last time-out ran out: text is what had come (a kept connection is
                   // closed)
        TooLong,   // the answer passed the limit: text is the part that fits
    };
    struct Ending {
        End end = End::Completed;
        QString text;
        std::optional<QString> detail;
        // The sources "complete" named.
        QList<WSCitation> citations;
        // Any event at all arrived on the attempt that ended.
        bool receivedAnyEvent = false;
        // The "error" event's own content, if it had one.
        std::optional<QString> errorContent;
        // The attempt's connection had opened (a refused or unreachable one had not).
        bool connected = false;
    };

    // The request, built when each attempt's connection opens.
    std::function<WSRequestPayload()> request;
    // The answer so far, after each chunk with a text, for the call only, and how much of its
    // start the calls before handed over already: zero on every attempt's first chunk, so a
    // fresh attempt's text replaces what the one before handed over. A user keeping the text
    // keeps the first `from` characters of its copy and takes the rest of `answer` into it:
    // kept whole, the answer would share the buffer it grows in, and each chunk after would
    // copy all of it.
    std::function<void(QStringView answer, qsizetype from)> onText;
    // A fresh attempt began; what the one before handed over stands until the fresh one's
    // first chunk replaces it.
    std::function<void()> onRetry;
    // An event the answer does not read itself (a "status").
    std::function<void(const WSIncomingEvent &event)> onOtherEvent;
    // The answer ended by itself (never after stop()); a connection of its own is closed
    // already.
    std::function<void(const Ending &ending)> onEnd;

    explicit StreamedAnswer(const Rules &rules, QObject *parent = nullptr);
    ~StreamedAnswer() override;

    // Set while idle.
    void setRules(const Rules &rules);
    const Rules &rules() const { return m_rules; }
    // Where the time-out waits: the system's timers when none (they must outlive this). Set
    // while idle.
    void setClock(ClockTimers *clock);

    // Every answer from now on goes out on `connection`, which its owner keeps (and must keep
    // alive for as long as this lives): opened once, reopened when an answer finds it closed.
    // Set once, while idle.
    void keepConnection(WebSocketService *connection);

    // Opens the first attempt's connection (a kept one: sends at once when it is open, else
    // reopens it at its own address). False, and nothing happens, while one runs. An unusable
    // address ends the answer as Dropped on the next turn of the event loop.
    bool start(const QString &address = {});
    // Ends the answer without onEnd and closes its connection; nothing while idle.
    void stop();

    bool isRunning() const { return m_running; }
    // The answer waits for its kept connection to open.
    bool isWaiting() const { return m_kept && m_keptSteps->isWaiting(); }
    // Fresh attempts so far; zero again when the next answer starts.
    int retryCount() const { return m_kept ? m_keptSteps->resendCount() : m_retries; }
    // The running attempt's connection (none while idle), or the kept one.
    WebSocketService *socket() const { return m_kept ? m_kept.data() : m_socket.data(); }

    // What of `text` an answer already holding `held` characters may take under `limit`: all
    // of it, or the part that fits, never ending in half a surrogate pair.
    static QStringView fitting(qsizetype limit, qsizetype held, QStringView text);

private:
    void startAttempt();
    void startTimeout();
    void dropSocket();
    Ending ending(End end, const QString &text) const;
    void handleEvent(const WSIncomingEvent &event);
    void timeoutRanOut();
    void end(Ending ending);
    void finish(const Ending &ending);
    void makeKeptSteps();
    void takeKeptStep(ReplyConnectionMachine::Step step);

    Rules m_rules;
    ClockTimers *m_clock = nullptr;
    QString m_address;
    QPointer<WebSocketService> m_socket;
    std::unique_ptr<ClockTimers::Timer> m_timeout;
    QPointer<WebSocketService> m_kept;
    std::unique_ptr<ReplyConnectionMachine> m_keptSteps; // with m_kept only
    // How a kept connection's answer ends once its steps give it up.
    std::optional<Ending> m_giveUpAs;
    bool m_running = false;
    bool m_receivedAnyEvent = false;
    bool m_connected = false; // of the current attempt
    int m_retries = 0;
    quint64 m_attempt = 0; // grows with every attempt and every end
    QString m_answer;      // of the current attempt
};
