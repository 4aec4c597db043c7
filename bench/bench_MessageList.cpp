// Figures for the chat screen's message list, in an offscreen window against the in-process
// stand-in backend: the time from opening a stored 1,000-turn chat to its first frame, and
// the main thread's time per frame while a 100 KB reply streams into the list. Times are the
// main thread's CPU time, so that other work on the machine (the stand-in runs on a thread
// of its own) does not blur them; wall times are printed beside. Prints figures; never passes or
// fails on them.
//
//   bench_MessageList [chunk-interval-ms]   (default 1: one 24-character chunk per ms)
//
// Build with CMAKE_BUILD_TYPE=Release for figures worth comparing.

#include "BenchEnvironment.h"
#include "StandinChatBackend.h"
#include "StandinConfigDatabase.h"
#include "StandinServer.h"

#include "chat/ChatViewModel.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(LanternfoxPlugin)

namespace {

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

QString reply(int n)
{
    return QStringLiteral("### Answer %1\n\nThis is reply number %1, with **bold words**, "
                          "`code` and a [link](https://example.com/%1), long enough to wrap "
                          "over a few lines in the reply column.\n\n- first point\n- second "
                          "point with more words\n\n```cpp\nint value = %1;\n```\n")
        .arg(n);
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct Screen {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    Screen() { engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }
    ~Screen() { root.reset(); }

    bool load()
    {
        QQmlComponent component(&engine,
                                QUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/chat/ChatView.qml")));
        QObject *created = component.create();
        if (!created) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return false;
        }
        root.reset(qobject_cast<QQuickItem *>(created));
        window.resize(1320, 749);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1320, 749));
        window.show();
        return true;
    }
    ChatViewModel *session() const { return root->property("viewModel").value<ChatViewModel *>(); }
    // Bubbles built (the list's delegates are items of its content, not QObject children).
    int bubbles() const
    {
        auto *list = root->findChild<QQuickItem *>(QStringLiteral("messageList"));
        const auto content = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
        int n = 0;
        for (QQuickItem *entry : content ? content->childItems() : QList<QQuickItem *>())
            n += entry->findChild<QQuickItem *>(QStringLiteral("messageBubble"),
                                                Qt::FindDirectChildrenOnly) != nullptr;
        return n;
    }
};

void openBench(MainViewModel &main)
{
    QList<ChatMessage> messages;
    for (int i = 0; i < 500; ++i) {
        ChatMessage question;
        question.content = QStringLiteral("Question %1: what comes next in this series?").arg(i);
        ChatMessage answer;
        answer.role = ChatMessage::MessageRole::assistant;
        answer.content = reply(i);
        messages << question << answer;
    }
    const QUuid id = QUuid::createUuid();
    ChatDataService::shared().saveSession(id, QStringLiteral("Long chat"), messages,
                                          QDateTime::currentDateTime(), std::nullopt);

    Screen screen;
    if (!screen.load())
        return;
    waitFor([] { return false; }, 300); // the empty screen settles

    QEventLoop loop;
    bool opened = false;
    QObject::connect(&screen.window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (opened)
            loop.quit();
    });
    QElapsedTimer wall;
    wall.start();
    const qint64 cpu = threadCpuNs();
    main.openChat(id.toString(QUuid::WithoutBraces));
    opened = screen.session()->messages().size() == 1000;
    if (!opened) {
        std::printf("the chat did not open\n");
        return;
    }
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const double firstFrameMs = ms(threadCpuNs() - cpu);
    const double firstFrameWall = wall.nsecsElapsed() / 1e6;
    const int builtAtFirstFrame = screen.bubbles();
    waitFor([] { return false; }, 500);
    std::printf("Opening a stored 1,000-turn chat: first frame after %.0f ms main-thread CPU "
                "(%.0f ms wall), %d bubbles built at that frame, %d half a second later\n",
                firstFrameMs, firstFrameWall, builtAtFirstFrame, screen.bubbles());
}

// The stand-in runs on a thread of its own, so that the main thread's figures are the
// client's alone. Calls into it are made on its thread.
struct Standin {
    QThread thread;
    QObject context;
    StandinServer *server = nullptr;
    StandinChatBackend *chat = nullptr;

    bool start()
    {
        thread.start();
        context.moveToThread(&thread);
        bool listening = false;
        run([&] {
            server = new StandinServer;
            listening = server->listen();
            chat = server->module<StandinChatBackend>();
        });
        return listening;
    }
    void run(const std::function<void()> &call)
    {
        QMetaObject::invokeMethod(&context, call, Qt::BlockingQueuedConnection);
    }
    int openConnections()
    {
        int n = 0;
        run([&] { n = chat->openConnectionCount(); });
        return n;
    }
    ~Standin()
    {
        run([&] { delete server; });
        thread.quit();
        thread.wait();
    }
};

void streamBench(int intervalMs, Standin &standin)
{
    Screen screen;
    if (!screen.load())
        return;
    ChatViewModel *session = screen.session();
    if (!waitFor([&] { return standin.openConnections() > 0; }, 10000)) {
        std::printf("no connection to the stand-in\n");
        return;
    }
    // A short exchange first, so the reply streams into an open conversation.
    session->setInputText(QStringLiteral("Hello"));
    session->sendMessage();
    waitFor([&] { return !session->isStreaming(); }, 20000);
    waitFor([] { return false; }, 300);

    standin.run([&] { standin.chat->setChunkInterval(intervalMs); });
    QEventLoop loop;
    std::vector<double> frameCpu;
    std::vector<double> frameWall;
    bool streaming = false;
    qint64 lastCpu = 0;
    QElapsedTimer wall;
    qint64 lastWall = 0;
    QObject::connect(&screen.window, &QQuickWindow::frameSwapped, &loop, [&] {
        const qint64 cpu = threadCpuNs();
        const qint64 now = wall.nsecsElapsed();
        if (streaming) {
            frameCpu.push_back(ms(cpu - lastCpu));
            frameWall.push_back(ms(now - lastWall));
        }
        lastCpu = cpu;
        lastWall = now;
    });
    QObject::connect(session, &ChatViewModel::isStreamingChanged, &loop, [&] {
        if (!session->isStreaming())
            QTimer::singleShot(200, &loop, &QEventLoop::quit);
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    wall.start();
    lastCpu = threadCpuNs();
    const qint64 startCpu = lastCpu;
    streaming = true;
    session->setInputText(QStringLiteral("A long one please #long-answer=100"));
    session->sendMessage();
    loop.exec();
    streaming = false;
    const double busyMs = ms(threadCpuNs() - startCpu);
    const double wallMs = wall.nsecsElapsed() / 1e6;

    const auto summary = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        struct {
            double median, p95, worst;
        } s{v.empty() ? 0 : v[v.size() / 2], v.empty() ? 0 : v[size_t(double(v.size() - 1) * 0.95)],
            v.empty() ? 0 : v.back()};
        return s;
    };
    const auto cpu = summary(frameCpu);
    const auto gap = summary(frameWall);
    const qsizetype bytes = session->messages().last().content.size();
    std::printf("Streaming a %lld-character reply into the list, one 24-character chunk every %d "
                "ms:\n",
                (long long)bytes, intervalMs);
    std::printf("  frames %zu; main thread CPU per frame: median %.2f ms, 95th percentile %.2f "
                "ms, worst %.2f ms; %lld frames over 16.7 ms\n",
                frameCpu.size(), cpu.median, cpu.p95, cpu.worst,
                (long long)std::count_if(frameCpu.begin(), frameCpu.end(),
                                         [](double f) { return f > 16.7; }));
    std::printf("  wall time between frames: median %.2f ms, worst %.2f ms\n", gap.median,
                gap.worst);
    std::printf("  main thread busy (CPU) %.0f ms in %.0f ms wall time; %d bubbles built\n", busyMs,
                wallMs, screen.bubbles());
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    BenchEnvironment::applicationCreated();
    const int interval = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1;

    Standin standin;
    if (!standin.start()) {
        std::fprintf(stderr, "the stand-in cannot listen\n");
        return 1;
    }
    qputenv("LANTERNFOX_CHAT_WS_URL", standin.server->webSocketBase().toString().toUtf8());
    QUrl db = standin.server->httpBase();
    db.setPath(StandinConfigDatabase::pathPrefix);
    qputenv("LANTERNFOX_CONFIG_DB_URL", db.toString().toUtf8());
    qputenv("LANTERNFOX_ANALYTICS_URL",
            standin.server->httpBase().toString().toUtf8() + "/analytics");

    MainViewModel main(MainViewModel::Services::standard());
    MainViewModel::setSharedForTesting(&main);
    main.setHasAcknowledgedDataRetention(true);
    main.setHasAcknowledgedOnboarding(true);

    openBench(main);
    streamBench(interval, standin);
    MainViewModel::setSharedForTesting(nullptr);
    return 0;
}
