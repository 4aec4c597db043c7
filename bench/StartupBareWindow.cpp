// A baseline of bench_Startup: a bare Qt Quick window of the main window's size with one text,
// as every first screen has, drawn with the renderer the program picks on this machine (the
// program's own choice, same code), and reporting its renderer and swapped frames the way the
// program does with LANTERNFOX_REPORT_FRAMES=1.

#include "app/RenderingChoice.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>
#include <time.h>

namespace {

void report(const char *what)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(stdout, "%s %lld\n", what,
                 static_cast<long long>(ts.tv_sec) * 1000000000 + ts.tv_nsec);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    RenderingChoice::apply();
    std::fprintf(stdout, "renderer %s\n",
                 QQuickWindow::graphicsApi() == QSGRendererInterface::Software ? "software"
                                                                               : "opengl");
    QQmlApplicationEngine engine;
    engine.loadData(
        "import QtQuick\n"
        "Window {\n"
        "    width: 1320; height: 749; visible: true; color: \"#f5f2ec\"\n"
        "    Text { anchors.centerIn: parent; text: \"Good evening\"; font.pixelSize: 28 }\n"
        "}\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, named = false]() mutable {
            if (!named) {
                named = true;
                const QSGRendererInterface *renderer = window->rendererInterface();
                const bool software =
                    renderer && renderer->graphicsApi() == QSGRendererInterface::Software;
                std::fprintf(stdout, "renderer %s\n", software ? "software" : "opengl");
            }
            report("frame");
        },
        Qt::DirectConnection);
    report("startup-finished");
    return QGuiApplication::exec();
}
