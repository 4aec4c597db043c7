/*
 * Stands in for a recording device: counts the calls it gets and passes on buffers only when told
 * to.
 */
#include "ScriptedAudioInput.h"

ScriptedAudioInput::ScriptedAudioInput(QObject *parent) : AudioInput(parent) {}

void ScriptedAudioInput::installTap(Tap tap)
{
    ++m_tapInstalls;
    m_tap = std::move(tap);
}

void ScriptedAudioInput::removeTap()
{
    ++m_tapRemovals;
    m_tap = nullptr;
}

bool ScriptedAudioInput::start()
{
    ++m_starts;
    // A scripted failure leaves the running state alone, so an input that already runs still
    // returns true.
    if (m_startSucceeds)
        m_running = true;
    return m_running;
}

void ScriptedAudioInput::stop()
{
    ++m_stops;
    m_running = false;
}

void ScriptedAudioInput::deliver(const QByteArray &pcm)
{
    if (m_tap)
        m_tap(pcm);
}

void ScriptedAudioInput::interrupt()
{
    // Cleared before the signal, so slots see a stopped input.
    m_running = false;
    emit interrupted();
}
