/*
 * Moves a phase forward on a timer and computes the bars from it on request; only the count, the
 * phase and the running flag are stored. Whatever changes the phase also emits barsChanged, as
 * heights and opacities both depend on it.
 */
#include "AudioWaveformModel.h"

#include "core/Publish.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::chrono::milliseconds tickInterval{AudioWaveformModel::tickIntervalMs};

} // namespace

AudioWaveformModel::AudioWaveformModel(QObject *parent) : QObject(parent)
{
    setClock(nullptr);
}

void AudioWaveformModel::setClock(ClockTimers *clock)
{
    m_timer = (clock ? *clock : ClockTimers::system()).makeTimer([this] {
        // Rearmed before advancing, so a slot that stops the wave during advance() also stops the
        // tick just armed.
        m_timer->start(tickInterval);
        advance();
    });
    // The new timer starts unarmed, so a running wave would freeze without this.
    if (m_running)
        m_timer->start(tickInterval);
}

void AudioWaveformModel::setBarCount(int count)
{
    count = std::max(1, count);
    if (!publish(m_barCount, count, this, &AudioWaveformModel::barCountChanged))
        return;
    // Keeps the phase below the count: shrinking to 10 bars at phase 23 leaves phase 3.
    if (m_phase >= m_barCount) {
        m_phase %= m_barCount;
        emit phaseChanged();
    }
    emit barsChanged();
}

void AudioWaveformModel::setRunning(bool running)
{
    if (isRunning() == running)
        return;
    m_running = running;
    if (running) {
        // Each dictation's wave starts from its first step.
        if (m_phase != 0) {
            m_phase = 0;
            emit phaseChanged();
            emit barsChanged();
        }
        m_timer->start(tickInterval);
    } else {
        m_timer->stop();
    }
    emit runningChanged();
}

QList<qreal> AudioWaveformModel::barHeights() const
{
    QList<qreal> heights;
    heights.reserve(m_barCount);
    for (int i = 0; i < m_barCount; ++i)
        heights.append(barHeight(i, m_phase));
    return heights;
}

QList<qreal> AudioWaveformModel::barOpacities() const
{
    QList<qreal> opacities;
    opacities.reserve(m_barCount);
    for (int i = 0; i < m_barCount; ++i)
        opacities.append(isBarBright(i, m_phase, m_barCount) ? 0.95 : 0.25);
    return opacities;
}

qreal AudioWaveformModel::barHeight(int index, int phase)
{
    // Only the sum counts, so bar 3 at phase 0 is as high as bar 2 at phase 1: the wave moves
    // towards lower indices.
    return std::abs(std::sin((index + phase) * 0.45)) * 14.0 + 6.0;
}

bool AudioWaveformModel::isBarBright(int index, int phase, int barCount)
{
    // With 56 bars, phase 5 lights 8 and phase 30 lights 30. The inner max avoids a remainder by
    // zero.
    return index < std::max(minimumBrightBars, phase % std::max(1, barCount));
}

void AudioWaveformModel::advance()
{
    m_phase = (m_phase + 1) % m_barCount;
    emit phaseChanged();
    emit barsChanged();
}
