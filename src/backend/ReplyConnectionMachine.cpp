#include "ReplyConnectionMachine.h"

ReplyConnectionMachine::ReplyConnectionMachine(std::function<void(Step)> onStep, const Rules &rules,
                                               ClockTimers &clock)
    : m_onStep(std::move(onStep)), m_rules(rules),
      m_waitTimer(clock.makeTimer([this] { waitRanOut(); })),
      m_silenceTimer(clock.makeTimer([this] { silenceRanOut(); }))
{}

void ReplyConnectionMachine::begin(bool connected)
{
    end();
    m_resends = 0;
    m_textShown = false;
    m_passedLimit = false;
    m_silenceTimer->start(m_rules.silenceLimit);
    // The state is in place before the step is taken, so a reply ended from inside a step
    // stays ended.
    if (connected) {
        m_state = State::Sending;
        m_onStep(Step::Send);
    } else {
        waitForConnection();
        m_onStep(Step::Reconnect);
    }
}

void ReplyConnectionMachine::waitForConnection()
{
    // One wait at a time: starting the timer again replaces the earlier deadline.
    m_state = State::Waiting;
    m_waitTimer->start(m_rules.connectionWait);
}

void ReplyConnectionMachine::connectionOpened()
{
    if (m_state != State::Waiting)
        return;
    m_waitTimer->stop();
    m_state = State::Sending;
    m_onStep(Step::Send);
}

void ReplyConnectionMachine::eventArrived(bool withText)
{
    if (m_state == State::Idle)
        return;
    m_textShown = m_textShown || withText;
    m_silenceTimer->start(m_rules.silenceLimit);
}

void ReplyConnectionMachine::connectionDropped()
{
    if (m_state == State::Idle)
        return;
    dropped();
}

void ReplyConnectionMachine::dropped()
{
    m_waitTimer->stop();
    if (!m_textShown && m_resends < m_rules.maxResends) {
        ++m_resends;
        // The fresh empty answer waits afresh, for the connection and for the backend.
        m_silenceTimer->start(m_rules.silenceLimit);
        waitForConnection();
        m_onStep(Step::ResendAfterReconnect);
        return;
    }
    m_silenceTimer->stop();
    m_state = State::Idle;
    m_onStep(Step::GiveUp);
}

void ReplyConnectionMachine::end()
{
    m_waitTimer->stop();
    m_silenceTimer->stop();
    m_state = State::Idle;
}

void ReplyConnectionMachine::passedLengthLimit()
{
    if (m_state == State::Idle)
        return;
    end();
    m_passedLimit = true;
    m_onStep(Step::Disconnect);
    m_onStep(Step::GiveUp);
}

void ReplyConnectionMachine::waitRanOut()
{
    if (m_state == State::Waiting)
        dropped();
}

// A backend that took the request and then says nothing is given up as a dropped
// connection is (re-sent while the answer is still empty).
void ReplyConnectionMachine::silenceRanOut()
{
    if (m_state != State::Sending)
        return;
    m_onStep(Step::Disconnect);
    if (m_state == State::Sending)
        dropped();
}
