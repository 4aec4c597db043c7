// Figures for the chat screen's message list, in an offscreen window against the in-process
// stand-in backend, beside a bare Qt Quick window of the same size in the same run:
//  - a 100 KB reply streamed in 20-character chunks (one per ms) into the list: the main
//    thread's busy share and its worst frame;
//  - opening a stored 1,000-message chat among 1,000 others, to its first frame;
//  - the save at the end of a reply in that chat: the longest the main thread is held;
//  - the code tool taking in an answer as a run does (its socket, the streamed answer, the
//    engine), without a view: the stand-in offers events of 60 characters and of 1 KiB as fast
//    as they are read, up to the cut at the output limit; the main thread's CPU until the cut.
// Times are the main thread's CPU time, so that other work on the machine (the stand-in runs
// on a thread of its own) does not blur them; wall times are printed beside. Each figure ends
// with a "SUMMARY" line. Prints figures; never passes or fails on them.
//
//   bench_MessageList [chunk-characters] [chunk-interval-ms]   (default 20 and 1)
//   BENCH_PARTS=bare,open,stream,save,tool   the figures to take (default all)
//   BENCH_SAVE_ON_MAIN=1   the end-of-reply save written on the main thread (for comparison)
//
// Build with CMAKE_BUILD_TYPE=Release for figures worth comparing.

#include "BenchEnvironment.h"
#include "StandinChatBackend.h"
#include "StandinConfigDatabase.h"
#include "StandinServer.h"

#include "app/AfterNextFrame.h"
#include "artifacts/ArtifactsViewModel.h"
#include "chat/ChatViewModel.h"
#include "markdown/MarkdownDocument.h"
#include "shell/MainViewModel.h"
#include "store/CDChatSession.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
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

// Runs the event loop until done() or the time is up, without spinning: the main thread's
// CPU time is what the figures are made of.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

// The longest a scheduled save held the main thread, in CPU time.
double worstSaveCallMs = 0;

struct Screen {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    AfterNextFrame afterSavedFrame;

    Screen()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // As the program's window does for its engine: what loads asynchronously is built in
        // the window's spare time, not at once.
        engine.setIncubationController(window.incubationController());
        // Chat saves are written after the frame, as in the program; BENCH_SAVE_ON_MAIN=1
        // writes them there on the main thread, as the store did before its writer thread.
        static const bool onMain = qEnvironmentVariableIntValue("BENCH_SAVE_ON_MAIN") == 1;
        PersistenceController::setSaveScheduler([this](std::function<void()> save) {
            if (onMain)
                save = [] { PersistenceController::shared().save(); };
            afterSavedFrame.run(
                &window,
                [save = std::move(save)] {
                    const qint64 cpu = threadCpuNs();
                    save();
                    worstSaveCallMs = std::max(worstSaveCallMs, double(threadCpuNs() - cpu) / 1e6);
                },
                100);
        });
    }
    ~Screen()
    {
        PersistenceController::setSaveScheduler(nullptr);
        PersistenceController::shared().save();
        root.reset();
    }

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

// The main thread's longest stretch without a turn of its event loop, in CPU and wall time:
// a 1 ms timer notes the thread's CPU time at each tick while armed.
class BusyStretches : public QObject {
public:
    explicit BusyStretches(QObject *parent = nullptr) : QObject(parent)
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
        m_clock.start();
        m_tick.start();
        tick();
    }
    void arm()
    {
        armed = true;
        worstCpu = worstWall = 0;
    }
    void disarm() { armed = false; }
    double worstCpu = 0, worstWall = 0;

private:
    void tick()
    {
        const qint64 cpu = threadCpuNs();
        const qint64 wall = m_clock.nsecsElapsed();
        if (armed) {
            worstCpu = std::max(worstCpu, ms(cpu - m_lastCpu));
            worstWall = std::max(worstWall, ms(wall - m_lastWall));
        }
        m_lastCpu = cpu;
        m_lastWall = wall;
    }
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_lastCpu = 0, m_lastWall = 0;
    bool armed = false;
};

struct FrameFigures {
    double median = 0, p95 = 0, worst = 0;
    static FrameFigures of(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        if (v.empty())
            return {};
        return {v[v.size() / 2], v[size_t(double(v.size() - 1) * 0.95)], v.back()};
    }
};

// The main thread's CPU time per drawn frame of a window, and its CPU time in all, while on.
struct FrameMeter {
    std::vector<double> frameCpu, frameWall;
    bool on = false;
    qint64 lastCpu = 0, lastWall = 0, startCpu = 0, startWall = 0, endCpu = 0, endWall = 0;
    qint64 excludedCpu = 0;
    QElapsedTimer wall;

    explicit FrameMeter(QQuickWindow &window, QObject *context)
    {
        wall.start();
        QObject::connect(&window, &QQuickWindow::frameSwapped, context, [this] {
            const qint64 cpu = threadCpuNs();
            const qint64 now = wall.nsecsElapsed();
            if (on) {
                frameCpu.push_back(ms(cpu - lastCpu));
                frameWall.push_back(ms(now - lastWall));
            }
            lastCpu = cpu;
            lastWall = now;
        });
    }
    void start()
    {
        frameCpu.clear();
        frameWall.clear();
        lastCpu = startCpu = threadCpuNs();
        excludedCpu = 0;
        lastWall = startWall = wall.nsecsElapsed();
        on = true;
    }
    void stop()
    {
        on = false;
        endCpu = threadCpuNs();
        endWall = wall.nsecsElapsed();
    }
    // Leaves the harness's own work out of the frame it falls in.
    void exclude(qint64 cpuNs)
    {
        lastCpu += cpuNs;
        excludedCpu += cpuNs;
    }
    double busyMs() const { return ms(endCpu - startCpu - excludedCpu); }
    double wallMs() const { return ms(endWall - startWall); }
    double busyShare() const { return wallMs() > 0 ? 100.0 * busyMs() / wallMs() : 0; }
};

// The reference: a bare Qt Quick window of the same size, redrawn every frame for two seconds.
void bareWindowBench()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Rectangle { id: r; width: 1320; height: 749; color: \"#f0eee6\"\n"
                      "  Rectangle { width: 100; height: 100; color: \"#c96442\"\n"
                      "    NumberAnimation on x { from: 0; to: 1200; duration: 1000;"
                      " loops: Animation.Infinite } } }\n",
                      QUrl());
    std::unique_ptr<QObject> created(component.create());
    auto *item = qobject_cast<QQuickItem *>(created.get());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return;
    }
    QQuickWindow window;
    window.resize(1320, 749);
    item->setParentItem(window.contentItem());
    window.show();
    waitFor([] { return false; }, 300);
    QObject context;
    FrameMeter meter(window, &context);
    meter.start();
    waitFor([] { return false; }, 2000);
    meter.stop();
    const auto cpu = FrameFigures::of(meter.frameCpu);
    std::printf("A bare Qt Quick window of the same size, redrawn every frame for 2 s:\n"
                "  frames %zu; main thread CPU per frame: median %.2f ms, worst %.2f ms; busy "
                "%.0f %%\n",
                meter.frameCpu.size(), cpu.median, cpu.worst, meter.busyShare());
    std::printf("SUMMARY bare window: main thread busy %.0f %%, worst frame %.1f ms\n",
                meter.busyShare(), cpu.worst);
}

constexpr int longChatMessages = 1000;
constexpr int otherChats = 1000;

// The store the chat screen starts with: 1,000 chats of a few turns and one of 1,000 turns,
// written in one transaction. Returns the long chat's id.
QUuid fillStore()
{
    const auto turns = [](int pairs, int seed) {
        QList<ChatMessage> messages;
        for (int i = 0; i < pairs; ++i) {
            ChatMessage question;
            question.content =
                QStringLiteral("Question %1: what comes next in this series?").arg(seed + i);
            ChatMessage answer;
            answer.role = ChatMessage::MessageRole::assistant;
            answer.content = reply(seed + i);
            messages << question << answer;
        }
        return messages;
    };
    PersistenceController &store = PersistenceController::shared();
    ObjectContext &context = store.viewContext();
    const QDateTime now = QDateTime::currentDateTime();
    for (int c = 0; c < otherChats; ++c) {
        CDChatSession row = context.insert<CDChatSession>();
        row.setId(QUuid::createUuid());
        row.setTitle(QStringLiteral("Chat %1").arg(c));
        row.setCreatedAt(now.addSecs(-60 * (c + 1)));
        row.setMessagesJSON(ChatDataService::encodeMessages(turns(3, c)));
    }
    const QUuid id = QUuid::createUuid();
    CDChatSession row = context.insert<CDChatSession>();
    row.setId(id);
    row.setTitle(QStringLiteral("Long chat"));
    row.setCreatedAt(now.addDays(-2));
    row.setMessagesJSON(ChatDataService::encodeMessages(turns(longChatMessages / 2, 0)));
    if (!store.save())
        std::fprintf(stderr, "the store could not be filled\n");
    return id;
}

void openBench(MainViewModel &main, const QUuid &id)
{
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
    opened = screen.session()->messages().size() == longChatMessages;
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
    std::printf("Opening a stored %d-message chat among %d others: first frame after %.0f ms "
                "main-thread CPU (%.0f ms wall), %d bubbles built at that frame, %d half a "
                "second later\n",
                longChatMessages, otherChats, firstFrameMs, firstFrameWall, builtAtFirstFrame,
                screen.bubbles());
    std::printf("SUMMARY open stored chat: first frame %.0f ms CPU, %.0f ms wall (aim <= 60 "
                "ms)\n",
                firstFrameMs, firstFrameWall);
}

// The Markdown texts under the item, found once: walking the whole tree at each check would
// count the walk in the frames measured.
void collectDocuments(const QQuickItem *item, QList<QPointer<MarkdownDocument>> &into)
{
    for (QObject *child : item->children()) {
        if (auto *document = qobject_cast<MarkdownDocument *>(child))
            into.append(document);
    }
    for (const QQuickItem *childItem : item->childItems())
        collectDocuments(childItem, into);
}

bool hasItemNamed(const QQuickItem *item, const char *name)
{
    if (item->objectName() == QLatin1String(name))
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(),
                       [&](const QQuickItem *child) { return hasItemNamed(child, name); });
}

bool sendAndWait(ChatViewModel *session, const QString &text)
{
    session->setInputText(text);
    session->sendMessage();
    return waitFor([&] { return !session->isStreaming(); }, 60000);
}

void streamBench(int chunkSize, int intervalMs, BenchStandin &standin)
{
    Screen screen;
    if (!screen.load())
        return;
    ChatViewModel *session = screen.session();
    if (!waitFor([&] { return standin.openConnections() > 0; }, 10000)) {
        std::printf("no connection to the stand-in\n");
        return;
    }
    standin.run([&] { standin.chat->setChunkSize(chunkSize); });
    // A short exchange first, so the reply streams into an open conversation.
    sendAndWait(session, QStringLiteral("Hello"));
    waitFor([] { return false; }, 300);

    standin.run([&] { standin.chat->setChunkInterval(intervalMs); });
    QEventLoop loop;
    FrameMeter meter(screen.window, &loop);
    // The reply counts until its last blocks are in the list, not only until its last chunk:
    // rows a frame could not take are added by the frames after it.
    QElapsedTimer sinceLastChunk;
    double settleMs = 0;
    QTimer settled;
    settled.setInterval(1);
    QList<QPointer<MarkdownDocument>> documents;
    QObject::connect(&settled, &QTimer::timeout, &loop, [&] {
        if (std::any_of(documents.begin(), documents.end(),
                        [](const auto &d) { return d && d->updatePending(); }))
            return;
        // The reply's sources are built in the window's spare time: they count too.
        const qint64 lookStart = threadCpuNs();
        const bool sourcesIn = session->messages().last().citations.isEmpty() ||
                               hasItemNamed(screen.window.contentItem(), "citationsView");
        meter.exclude(threadCpuNs() - lookStart);
        if (!sourcesIn)
            return;
        settled.stop();
        meter.stop();
        settleMs = double(sinceLastChunk.nsecsElapsed()) / 1e6;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
    });
    QObject::connect(session, &ChatViewModel::isStreamingChanged, &loop, [&] {
        if (!session->isStreaming()) {
            sinceLastChunk.start();
            const qint64 walkStart = threadCpuNs();
            collectDocuments(screen.window.contentItem(), documents);
            meter.exclude(threadCpuNs() - walkStart);
            settled.start();
        }
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    meter.start();
    session->setInputText(QStringLiteral("A long one please #long-answer=100"));
    session->sendMessage();
    loop.exec();
    if (meter.on)
        meter.stop();

    const auto cpu = FrameFigures::of(meter.frameCpu);
    const auto gap = FrameFigures::of(meter.frameWall);
    const qsizetype bytes = session->messages().last().content.size();
    std::printf("Streaming a %lld-character reply into the list, one %d-character chunk every %d "
                "ms:\n",
                (long long)bytes, chunkSize, intervalMs);
    std::printf("  frames %zu; main thread CPU per frame: median %.2f ms, 95th percentile %.2f "
                "ms, worst %.2f ms; %lld frames over 16.7 ms\n",
                meter.frameCpu.size(), cpu.median, cpu.p95, cpu.worst,
                (long long)std::count_if(meter.frameCpu.begin(), meter.frameCpu.end(),
                                         [](double f) { return f > 16.7; }));
    std::printf("  wall time between frames: median %.2f ms, worst %.2f ms; the last blocks were "
                "in the list %.0f ms after the last chunk\n",
                gap.median, gap.worst, settleMs);
    std::printf("  main thread busy (CPU) %.0f ms in %.0f ms wall time; %d bubbles built\n",
                meter.busyMs(), meter.wallMs(), screen.bubbles());
    std::printf("SUMMARY streaming: main thread busy %.0f %% (aim <= 20 %%), worst frame %.1f ms "
                "(aim <= 16 ms)\n",
                meter.busyShare(), cpu.worst);
}

// A reply into the stored 1,000-message chat: the longest the main thread is held from the
// reply's last event until a second after it, the end-of-reply save included.
void saveBench(MainViewModel &main, const QUuid &id, int chunkSize, BenchStandin &standin)
{
    Screen screen;
    if (!screen.load())
        return;
    ChatViewModel *session = screen.session();
    if (!waitFor([&] { return standin.openConnections() > 0; }, 10000)) {
        std::printf("no connection to the stand-in\n");
        return;
    }
    main.openChat(id.toString(QUuid::WithoutBraces));
    if (session->messages().size() != longChatMessages) {
        std::printf("the chat did not open\n");
        return;
    }
    standin.run([&] {
        standin.chat->setChunkSize(chunkSize);
        standin.chat->setChunkInterval(1);
    });
    waitFor([] { return false; }, 500);

    BusyStretches stretches;
    std::vector<double> worstCpu, worstWall;
    const auto committed = [] {
        return PersistenceController::shared().viewContext().committedSaveCount();
    };
    for (int round = 0; round < 3; ++round) {
        QEventLoop loop;
        QObject::connect(session, &ChatViewModel::isStreamingChanged, &loop, [&] {
            if (!session->isStreaming())
                QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        });
        // Armed at the reply's last event: the pass that handles it counts from its start.
        QObject::connect(session, &ChatViewModel::isStreamingChanged, &stretches, [&] {
            if (!session->isStreaming())
                stretches.arm();
        });
        const qint64 savesBefore = committed();
        session->setInputText(QStringLiteral("And one more question, number %1").arg(round));
        session->sendMessage();
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(session, nullptr, &stretches, nullptr);
        stretches.disarm();
        if (committed() <= savesBefore)
            std::printf("  (no save was committed in round %d)\n", round + 1);
        worstCpu.push_back(stretches.worstCpu);
        worstWall.push_back(stretches.worstWall);
    }
    const double cpu = *std::max_element(worstCpu.begin(), worstCpu.end());
    const double wall = *std::max_element(worstWall.begin(), worstWall.end());
    std::printf("End of a reply in a stored %d-message chat (3 replies): longest main-thread "
                "stretch from the last event on %.1f ms CPU (%.1f ms wall); per reply:",
                longChatMessages, cpu, wall);
    for (size_t i = 0; i < worstCpu.size(); ++i)
        std::printf(" %.1f/%.1f", worstCpu[i], worstWall[i]);
    std::printf("\n");
    std::printf("SUMMARY end-of-reply save: worst main-thread block %.1f ms CPU, %.1f ms wall "
                "(aim: no frame blocked, <= 16 ms)\n",
                cpu, wall);
    std::printf(
        "SUMMARY the save itself on the main thread (%s): worst %.2f ms CPU (aim <= 4 ms)\n",
        qEnvironmentVariableIntValue("BENCH_SAVE_ON_MAIN") == 1 ? "written there"
                                                                : "handed to the writer",
        worstSaveCallMs);
}

void toolIntakeBench(BenchStandin &standin, MainViewModel &main)
{
    constexpr int runs = 3;
    for (const int characters : {60, 1024}) {
        const QString frame = QString::fromUtf8(
            QJsonDocument(QJsonObject{{"type", "chunk"},
                                      {"content", QString(characters - 1, QLatin1Char('a')) +
                                                      QLatin1Char('\n')}})
                .toJson(QJsonDocument::Compact));
        std::vector<double> cpuMs;
        std::vector<double> wallMs;
        for (int run = 0; run < runs; ++run) {
            ArtifactsViewModel engine(&main);
            engine.setSocketURL(standin.server->webSocketBase().toString() + "/prod/");
            QMetaObject::Connection flood;
            standin.run([&] {
                standin.chat->reset();
                standin.chat->queueRequestFault(StandinChatBackend::Fault::NoReply);
                flood = QObject::connect(standin.chat, &StandinChatBackend::requestReceived,
                                         &standin.context, [&standin, frame](int index) {
                                             standin.chat->flood(
                                                 standin.chat->requests().at(index).connectionId,
                                                 frame, qint64(100) * 1024 * 1024);
                                         });
            });
            engine.selectTool(QStringLiteral("code-generator"));
            engine.setInputText(QStringLiteral("a button"));
            QElapsedTimer wall;
            wall.start();
            const qint64 cpu = threadCpuNs();
            engine.generate();
            waitFor([&] { return !engine.isGenerating(); }, 600000);
            cpuMs.push_back(double(threadCpuNs() - cpu) / 1e6);
            wallMs.push_back(double(wall.elapsed()));
            standin.run([&] { QObject::disconnect(flood); });
            if (engine.outputText().size() != ArtifactsViewModel::maxOutputCharacters)
                std::printf("  (the run ended at %lld characters, not at the cut)\n",
                            static_cast<long long>(engine.outputText().size()));
        }
        std::sort(cpuMs.begin(), cpuMs.end());
        std::sort(wallMs.begin(), wallMs.end());
        QFile loadFile(QStringLiteral("/proc/loadavg"));
        const QByteArray load =
            loadFile.open(QIODevice::ReadOnly) ? loadFile.readAll().trimmed() : "unknown";
        std::printf("SUMMARY code tool intake of %lld characters in %d-character events: main "
                    "thread CPU median %.0f ms (runs %.0f-%.0f), wall median %.0f ms, %d runs, "
                    "%d cores, load %s\n",
                    static_cast<long long>(ArtifactsViewModel::maxOutputCharacters), characters,
                    cpuMs[runs / 2], cpuMs.front(), cpuMs.back(), wallMs[runs / 2], runs,
                    QThread::idealThreadCount(), load.constData());
    }
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    environment.applicationCreated();
    const int chunkSize = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    const int interval = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1;

    BenchStandin &standin = environment.standin();
    qputenv("LANTERNFOX_CONFIG_DB_URL", standin.configDatabase().toString().toUtf8());

    const QStringList parts =
        qEnvironmentVariable("BENCH_PARTS", QStringLiteral("bare,open,stream,save,tool"))
            .split(QLatin1Char(','));
    if (parts.contains(QLatin1String("bare")))
        bareWindowBench();
    const QUuid longChat = fillStore();
    MainViewModel main(MainViewModel::Services::standard());
    MainViewModel::setShared(&main);
    main.preferences()->setHasAcknowledgedDataRetention(true);
    main.preferences()->setHasAcknowledgedOnboarding(true);

    if (parts.contains(QLatin1String("open")))
        openBench(main, longChat);
    if (parts.contains(QLatin1String("stream")))
        streamBench(chunkSize, interval, standin);
    if (parts.contains(QLatin1String("save")))
        saveBench(main, longChat, chunkSize, standin);
    if (parts.contains(QLatin1String("tool")))
        toolIntakeBench(standin, main);
    MainViewModel::setShared(nullptr);
    return 0;
}
