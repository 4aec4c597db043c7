// What an animated strip at the bottom of the window costs under Qt Quick's software
// renderer: the region it repaints per frame (from the renderer's own log) and the main
// thread's time per second, beside the same window standing still and beside an animation
// that covers the window. The strip changes 8 times a second, as the advert's pictures do.
// Run on a display with QT_QUICK_BACKEND= (empty) it draws through OpenGL instead, where every
// frame redraws the window on the render thread: the whole process's time is printed too.
// Prints figures; never passes or fails on them.
#include "BenchEnvironment.h"
#include "MainThreadProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// Nodes the software renderer paints, as it logs them.
int g_paints = 0;
QtMessageHandler g_previous = nullptr;

void countPaints(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category &&
        QByteArray(context.category).startsWith("qt.scenegraph.softwarecontext")) {
        // What a node paints is taken out of the region still to paint.
        if (message.startsWith(QLatin1String("subtractDirtyRegion"))) {
            ++g_paints;
        }
        if (qEnvironmentVariableIsSet("BENCH_SHOW_RENDERER_LOG"))
            std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    if (g_previous)
        g_previous(type, context, message);
}

QByteArray scene(const char *animated)
{
    return QByteArray(R"(
import QtQuick
Window {
    width: 1200; height: 800; visible: true
    property string animated: ")") +
           animated + R"("
    Rectangle { anchors.fill: parent; color: "ivory" }
    Column {
        x: 40; y: 40; spacing: 8
        Repeater {
            model: 30
            Text { text: "A line of the conversation shown above the strip, number " + index }
        }
    }
    Rectangle {
        id: whole
        anchors.fill: parent
        visible: animated === "window"
        opacity: 0.1
        color: flip.on ? "teal" : "orange"
    }
    Rectangle {
        x: 16; y: 800 - 68; width: 1168; height: 56
        color: animated === "strip" && flip.on ? "teal" : "orange"
    }
    Timer {
        id: flip
        property bool on: false
        interval: 125; running: animated !== "none"; repeat: true
        onTriggered: on = !on
    }
}
)";
}

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    qputenv("QT_LOGGING_RULES", "qt.scenegraph.softwarecontext.*=true");
    QApplication app(argc, argv);
    environment.applicationCreated(); // prints the cores and the load
    std::printf("aim: under the software renderer the strip repaints only its own area, at most "
                "2 %% of a core\n");
    g_previous = qInstallMessageHandler(countPaints);
    QQmlEngine engine;
    for (const char *animated : {"none", "strip", "window"}) {
        QQmlComponent component(&engine);
        component.setData(scene(animated), QUrl());
        std::unique_ptr<QObject> window(component.create());
        if (!window) {
            std::printf("scene failed: %s\n", qPrintable(component.errorString()));
            return 1;
        }
        // Settle the first frame, then measure two seconds.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        g_paints = 0;
        int frames = 0;
        auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
        if (quickWindow)
            QObject::connect(quickWindow, &QQuickWindow::frameSwapped, quickWindow,
                             [&frames] { ++frames; });
        // No probe timer here: its own wake-ups would be most of what is measured.
        const double cpuStart = MainThreadProbe::threadCpuMs();
        const double processStart = processCpuMs();
        QElapsedTimer run;
        run.start();
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpuMs = MainThreadProbe::threadCpuMs() - cpuStart;
        const double processMs = processCpuMs() - processStart;
        const double seconds = double(run.nsecsElapsed()) / 1e9;
        const bool software = quickWindow && quickWindow->rendererInterface()->graphicsApi() ==
                                                 QSGRendererInterface::Software;
        std::printf("%-8s animated: %6.1f ms main thread per second (%.2f %% of a core), whole "
                    "process %.1f ms per second, %.1f frames/s, renderer %s",
                    animated, cpuMs / seconds, cpuMs / seconds / 10.0, processMs / seconds,
                    frames / seconds, software ? "software" : "OpenGL");
        if (software)
            std::printf(", %d nodes painted; BENCH_SHOW_RENDERER_LOG=1 shows their regions",
                        g_paints);
        std::printf("\n");
        std::fflush(stdout);
    }
    qInstallMessageHandler(g_previous);
    return 0;
}
