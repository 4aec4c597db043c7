#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <ctime>

// What an action costs the main thread: its CPU time, and the longest stretch in which the
// event loop could not turn (the frame a window would have dropped). A timer asks for a turn
// every millisecond; the gaps between turns are what a frame would wait. Those turns cost the
// main thread about 18 ms a second of waiting, so an action that waits on workers is measured
// with measureWaiting(): its time from a pass without the turns, its worst frame from a pass
// with them.
class MainThreadProbe {
public:
    MainThreadProbe()
    {
        m_tick.setInterval(1);
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { turn(); });
    }

    // Stretches longer than this are counted as well (each a frame or more a window dropped).
    void countStretchesOver(double ms) { m_longMs = ms; }

    void start()
    {
        m_worstMs = 0;
        m_worstCpuMs = 0;
        m_longStretches = 0;
        m_cpuStart = threadCpuMs();
        m_lastCpu = m_cpuStart;
        m_wall.start();
        m_last.start();
        m_tick.start();
    }

    // Runs `prepare` then `action` (which returns once the action is done) twice: without the
    // probe's turns for the main-thread time and the wall time, with them for the worst frame.
    template <class Prepare, class Action> void measureWaiting(Prepare prepare, Action action)
    {
        prepare();
        const double cpuStart = threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        action();
        const double cpuMs = threadCpuMs() - cpuStart;
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        prepare();
        start();
        action();
        stop();
        m_cpuMs = cpuMs;
        m_wallMs = wallMs;
    }

    // Counts the stretch up to now as well (for work done without returning to the loop).
    void stop()
    {
        turn();
        m_tick.stop();
        m_cpuMs = threadCpuMs() - m_cpuStart;
        m_wallMs = double(m_wall.nsecsElapsed()) / 1e6;
    }

    double mainThreadCpuMs() const { return m_cpuMs; }
    double worstFrameMs() const { return m_worstMs; }
    // The main thread's CPU time within the worst frame: well under the frame when the thread
    // waited for a core (preempted) rather than worked.
    double worstFrameCpuMs() const { return m_worstCpuMs; }
    int longStretches() const { return m_longStretches; }
    double wallMs() const { return m_wallMs; }

    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

private:
    void turn()
    {
        const double gap = double(m_last.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMs();
        if (gap > m_worstMs) {
            m_worstMs = gap;
            m_worstCpuMs = cpu - m_lastCpu;
        }
        m_lastCpu = cpu;
        if (m_longMs > 0 && gap > m_longMs)
            ++m_longStretches;
        m_last.start();
    }

    QTimer m_tick;
    QElapsedTimer m_wall, m_last;
    double m_worstMs = 0, m_worstCpuMs = 0, m_lastCpu = 0, m_cpuStart = 0, m_cpuMs = 0,
           m_wallMs = 0, m_longMs = 0;
    int m_longStretches = 0;
};

// One line per measured action, in the columns every benchmark prints.
inline void printProbe(const char *what, const MainThreadProbe &probe, const QString &extra = {})
{
    std::printf("%-58s %9.1f ms main thread, worst frame %7.1f ms, %7.0f ms wall  %s\n", what,
                probe.mainThreadCpuMs(), probe.worstFrameMs(), probe.wallMs(),
                extra.toUtf8().constData());
    std::fflush(stdout);
}
