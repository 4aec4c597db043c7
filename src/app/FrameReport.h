#pragma once

#include <QObject>
#include <cstdio>

class QQuickWindow;

// For benchmarks: one line on the given stream per swapped frame of the window ("frame
// <ns>") and one when the start-up routine has ended ("startup-finished <ns>"), each with
// the system's monotonic clock, which the measuring process reads too.
// Enabled by LANTERNFOX_REPORT_FRAMES=1 (see LaunchOptions).
class FrameReport : public QObject {
    Q_OBJECT
public:
    explicit FrameReport(std::FILE *stream, QObject *parent = nullptr);

    void watch(QQuickWindow *window);
    void reportStartupFinished();

    // The monotonic clock in nanoseconds.
    static qint64 monotonicNs();

private:
    void line(const char *what);

    std::FILE *m_stream;
};
