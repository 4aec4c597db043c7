// The floor of bench_Startup: what the Qt parts the program needs cost by themselves, started
// the way the program starts. The widget application object, a window of the main window's size
// with one text, a Controls button and a text field in the program's control style, drawn with
// the renderer the program picks (its own code); after the first frame, TLS set up on a worker
// as the program does it and one SQLite query on a store file of its own. It reports the way
// the program does with LANTERNFOX_REPORT_FRAMES=1: its renderer, every swapped frame, and
// "settled" once its first frame is on screen and TLS and the query are done.

#include "app/RenderingChoice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <utility>

namespace {

void report(const char *what)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(stdout, "%s %lld\n", what,
                 static_cast<long long>(ts.tv_sec) * 1000000000 + ts.tv_nsec);
    std::fflush(stdout);
}

// One query on a store file in the data folder, as the program's store opens its own there.
bool queryStore()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/startup-floor.sqlite"));
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK;
    sqlite3_stmt *statement = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement,
                                  nullptr) == SQLITE_OK;
    ok = ok && sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // The program's control style, which it names before its application object exists.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QApplication app(argc, argv);
    RenderingChoice::apply();
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "import QtQuick.Controls\n"
                    "Window {\n"
                    "    width: 1320; height: 749; visible: true; color: \"#f5f2ec\"\n"
                    "    Column {\n"
                    "        anchors.centerIn: parent\n"
                    "        spacing: 12\n"
                    "        Text { text: \"Good evening\"; font.pixelSize: 28 }\n"
                    "        TextField { width: 480; placeholderText: \"Ask anything\" }\n"
                    "        Button { text: \"Send\" }\n"
                    "    }\n"
                    "}\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;

    // Settled when the first frame is out and both parts are done, whichever comes last.
    std::atomic<int> pending = 3;
    const auto partDone = [&pending] {
        if (--pending == 0) {
            report("settled");
            report("startup-finished");
        }
    };
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, &partDone, first = true]() mutable {
            if (first) {
                const QSGRendererInterface *renderer = window->rendererInterface();
                const bool software =
                    renderer && renderer->graphicsApi() == QSGRendererInterface::Software;
                std::fprintf(stdout, "renderer %s\n", software ? "software" : "opengl");
            }
            report("frame");
            if (std::exchange(first, false)) {
                partDone();
                // After the first frame, as the program does both.
                QMetaObject::invokeMethod(qApp, [&partDone] {
                    (void)QtConcurrent::run([&partDone] {
                        (void)QSslConfiguration::defaultConfiguration();
                        partDone();
                    });
                    if (!queryStore()) {
                        std::fprintf(stderr, "the SQLite query failed\n");
                        QCoreApplication::exit(1);
                        return;
                    }
                    partDone();
                });
            }
        },
        Qt::DirectConnection);
    return QApplication::exec();
}
