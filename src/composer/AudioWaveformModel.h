#pragma once

#include "platform/ClockTimers.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The listening row's waveform: bars whose heights follow a sine that a timer shifts by one
// step every 80 ms, and a bright part that grows with the phase. The view only draws bars.
class AudioWaveformModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Number of bars, at least 1; the listening row shows 56.
    Q_PROPERTY(int barCount READ barCount WRITE setBarCount NOTIFY barCountChanged)
    // The animation step, 0 to barCount - 1.
    Q_PROPERTY(int phase READ phase NOTIFY phaseChanged)
    // The timer ticks while true; the view sets it when shown. Starting begins at phase 0.
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    // Per bar, for the current phase: height in points (6 to 20) and opacity (0.95 or 0.25).
    Q_PROPERTY(QList<qreal> barHeights READ barHeights NOTIFY barsChanged)
    Q_PROPERTY(QList<qreal> barOpacities READ barOpacities NOTIFY barsChanged)

public:
    static constexpr int defaultBarCount = 56;
    static constexpr int tickIntervalMs = 80;
    static constexpr int minimumBrightBars = 8;

    explicit AudioWaveformModel(QObject *parent = nullptr);
    // Where the ticks wait: the system's timers when none (they must outlive this).
    void setClock(ClockTimers *clock);

    int barCount() const { return m_barCount; }
    void setBarCount(int count);
    int phase() const { return m_phase; }
    bool isRunning() const { return m_running; }
    void setRunning(bool running);
    QList<qreal> barHeights() const;
    QList<qreal> barOpacities() const;

    // |sin((index + phase) * 0.45)| * 14 + 6
    static qreal barHeight(int index, int phase);
    // index < max(8, phase mod barCount)
    static bool isBarBright(int index, int phase, int barCount);

    // One timer tick: phase = (phase + 1) mod barCount.
    Q_INVOKABLE void advance();

signals:
    void barCountChanged();
    void phaseChanged();
    void runningChanged();
    void barsChanged();

private:
    int m_barCount = defaultBarCount;
    int m_phase = 0;
    bool m_running = false;
    std::unique_ptr<ClockTimers::Timer> m_timer;
};
