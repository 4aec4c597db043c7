#pragma once

#include "platform/ClockTimers.h"

#include <QStringView>
#include <chrono>
#include <functional>
#include <memory>

// How one reply's request reaches the backend, and when the reply is given up. The chat
// session tells it what happens (a reply starts, the connection opens or drops, the backend
// speaks, the reply ends); it answers with the steps the session takes. Main thread only.
//
//   Idle      begin(connected)  -> Send, Sending          begin(not connected) -> Reconnect,
//   Waiting Waiting   connection opens  -> Send, Sending          wait runs out / drop -> see
//   "drop" Sending   backend speaks    -> silence starts over    silence runs out     ->
//   Disconnect, drop drop      nothing shown yet and fewer than maxResends re-sends so far
//                               -> ResendAfterReconnect, Waiting (another wait, a fresh silence)
//             otherwise         -> GiveUp, Idle
//   any       end()             -> Idle, nothing pending
//   active    passedLengthLimit() -> Disconnect, GiveUp, Idle (what fits stays, cut off)
//
// At most one wait exists: every new one replaces the last, and ending a reply cancels it,
// so a stale deadline can never end a newer reply. The silence limit runs from the reply's
// start (or re-send) and from every event after it; it is not checked while waiting.
class ReplyConnectionMachine {
public:
    enum class State {
        Idle,
        Waiting,
        Sending,
    };
    enum class Step {
        // Send the reply's request on the open connection.
        Send,
        // Open a new connection; the request goes out when it opens.
        Reconnect,
        // Close the connection: the backend has been silent too long.
        Disconnect,
        // Take the empty answer away, open a new connection and put a fresh empty answer in.
        ResendAfterReconnect,
        // End the reply: the fixed text when nothing was shown, else what was shown, cut off.
        GiveUp,
    };

    static constexpr int maxResends = 2;
    // The most text one reply may hold, in UTF-16 code units: several times the longest
    // answer a model writes, yet a chat holding it is stored, opened and shown at once. A
    // backend that streams on past it is cut off there.
    static constexpr qsizetype maxReplyCharacters = 512 * 1024;
    static constexpr std::chrono::milliseconds defaultConnectionWait{5000};
    static constexpr std::chrono::milliseconds defaultSilenceLimit{60000};

    // Steps are handed to onStep in the order they are to be taken.
    ReplyConnectionMachine(std::function<void(Step)> onStep,
                           std::chrono::milliseconds connectionWait = defaultConnectionWait,
                           std::chrono::milliseconds silenceLimit = defaultSilenceLimit,
                           ClockTimers &clock = ClockTimers::system());

    State state() const { return m_state; }
    bool isWaiting() const { return m_state == State::Waiting; }
    bool isActive() const { return m_state != State::Idle; }
    // Re-sends of the current (or last) reply; zero again when the next one begins.
    int resendCount() const { return m_resends; }
    bool textShown() const { return m_textShown; }
    // The reply was given up because it passed maxReplyCharacters.
    bool passedLimit() const { return m_passedLimit; }

    // What of `text` a reply already holding `held` characters may take: all of it, or the
    // part that fits, never ending in half a surrogate pair.
    static QStringView fitting(qsizetype held, QStringView text);

    // A new reply, its empty answer already in place.
    void begin(bool connected);
    // The connection opened.
    void connectionOpened();
    // An event of the reply arrived; withText when it puts text into the answer.
    void eventArrived(bool withText);
    // The connection closed or failed while the reply was under way.
    void connectionDropped();
    // The reply completed, failed, was stopped or left: nothing is pending any more.
    void end();
    // Text of the reply went past maxReplyCharacters (the part that fits is kept): the
    // connection is closed, so nothing more of it comes in, and the reply is given up.
    void passedLengthLimit();

private:
    void waitForConnection();
    void dropped();
    void waitRanOut();
    void silenceRanOut();

    std::function<void(Step)> m_onStep;
    std::chrono::milliseconds m_connectionWait;
    std::chrono::milliseconds m_silenceLimit;
    State m_state = State::Idle;
    int m_resends = 0;
    bool m_textShown = false;
    bool m_passedLimit = false;
    std::unique_ptr<ClockTimers::Timer> m_waitTimer;
    std::unique_ptr<ClockTimers::Timer> m_silenceTimer;
};
