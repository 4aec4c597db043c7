#include "FrameReport.h"

#include <QQuickWindow>
#include <time.h>

FrameReport::FrameReport(std::FILE *stream, QObject *parent) : QObject(parent), m_stream(stream) {}

qint64 FrameReport::monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void FrameReport::watch(QQuickWindow *window)
{
    if (!window)
        return;
    // Sent on the render thread where there is one: write from there, at once.
    connect(
        window, &QQuickWindow::frameSwapped, this, [this] { line("frame"); }, Qt::DirectConnection);
}

void FrameReport::reportStartupFinished()
{
    line("startup-finished");
}

void FrameReport::line(const char *what)
{
    std::fprintf(m_stream, "%s %lld\n", what, static_cast<long long>(monotonicNs()));
    std::fflush(m_stream);
}
