#pragma once

#include "platform/ClockTimers.h"

#include <chrono>
#include <functional>
#include <memory>

// How one reply's request reaches the backend on a connection its owner keeps across replies,
// and when the reply is given up: StreamedAnswer's steps on a kept connection. It is told what
// happens (a reply starts, the connection opens or drops, the backend speaks, the reply ends)
// and answers with the steps to take. Main thread only.
//
//   Idle      begin(connected)     -> Send, Sending
//             begin(not connected) -> Reconnect, Waiting
//   Waiting   connection opens     -> Send, Sending
//             wait runs out, drop  -> see "drop"
//   Sending   backend speaks       -> silence starts over
//             silence runs out     -> Disconnect, then "drop"
//   drop      nothing shown yet and fewer than maxResends re-sends so far
//                                  -> ResendAfterReconnect, Waiting (a new wait, a fresh silence)
//             otherwise            -> GiveUp, Idle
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

    struct Rules {
        // How long a reply waits for the connection to open.
        std::chrono::milliseconds connectionWait{0};
        // How long the backend may stay silent once the request is out.
        std::chrono::milliseconds silenceLimit{0};
        // Re-sends of a reply that drops before any text.
        int maxResends = 0;
    };

    // Steps are handed to onStep in the order they are to be taken.
    ReplyConnectionMachine(std::function<void(Step)> onStep, const Rules &rules,
                           ClockTimers &clock = ClockTimers::system());

    State state() const { return m_state; }
    bool isWaiting() const { return m_state == State::Waiting; }
    bool isActive() const { return m_state != State::Idle; }
    // Re-sends of the current (or last) reply; zero again when the next one begins.
    int resendCount() const { return m_resends; }
    bool textShown() const { return m_textShown; }
    // The reply was given up because it passed its length limit.
    bool passedLimit() const { return m_passedLimit; }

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
    // Text of the reply went past its length limit (the part that fits is kept): the
    // connection is closed, so nothing more of it comes in, and the reply is given up.
    void passedLengthLimit();

private:
    void waitForConnection();
    void dropped();
    void waitRanOut();
    void silenceRanOut();

    std::function<void(Step)> m_onStep;
    Rules m_rules;
    State m_state = State::Idle;
    int m_resends = 0;
    bool m_textShown = false;
    bool m_passedLimit = false;
    std::unique_ptr<ClockTimers::Timer> m_waitTimer;
    std::unique_ptr<ClockTimers::Timer> m_silenceTimer;
};
