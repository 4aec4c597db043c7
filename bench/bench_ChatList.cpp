// The chats screen and the search palette over a store of 10,000 chats of 20 turns each
// (some pinned, some archived), the real views offscreen: each opening to its first frame,
// each keystroke of a typed query and its backspaces to the next frame, and one pin from a
// row. Times are the main thread's CPU time and the wall time.

#include "BenchEnvironment.h"
#include "BenchStore.h"
#include "chats/ChatsViewModel.h"
#include "shell/MainViewModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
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

struct Cost {
    double cpuMs = 0;
    double wallMs = 0;
};

// Runs action, then waits for the window's next frame.
Cost untilNextFrame(QQuickWindow &window, const std::function<void()> &action)
{
    QEventLoop loop;
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QElapsedTimer wall;
    wall.start();
    const qint64 cpu = threadCpuNs();
    action();
    window.update();
    if (!swapped)
        loop.exec();
    QObject::disconnect(connection);
    return {double(threadCpuNs() - cpu) / 1e6, double(wall.nsecsElapsed()) / 1e6};
}

void printSeries(const char *what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("  %s: median %.2f ms, worst %.2f ms (%zu keystrokes)\n", what,
                values[values.size() / 2], values.back(), values.size());
}

struct Screen {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    Screen()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(1100, 760);
        window.show();
    }
    ~Screen() { root.reset(); }

    // Builds the QML text and shows it: the cost to the first frame.
    Cost open(const QByteArray &qml)
    {
        return untilNextFrame(window, [&] {
            QQmlComponent component(&engine);
            component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
            QObject *created = component.create();
            if (!created) {
                std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
                std::exit(1);
            }
            root.reset(qobject_cast<QQuickItem *>(created));
            root->setParentItem(window.contentItem());
            root->setSize(QSizeF(1100, 760));
        });
    }
    QQuickItem *find(const QString &name) const
    {
        std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *item) -> QQuickItem * {
            for (QQuickItem *child : item->childItems()) {
                if (child->objectName() == name)
                    return child;
                if (QQuickItem *found = search(child))
                    return found;
            }
            return nullptr;
        };
        return search(root.get());
    }
};

void typeAndErase(Screen &screen, const char *field, const char *label)
{
    QQuickItem *input = screen.find(QString::fromLatin1(field));
    input->forceActiveFocus();
    const QString query = QStringLiteral("chat 12");
    std::vector<double> typing;
    std::vector<double> erasing;
    for (const QChar c : query) {
        typing.push_back(untilNextFrame(screen.window, [&] {
                             QTest::keyClick(&screen.window, c.toLatin1());
                         }).cpuMs);
    }
    for (qsizetype i = 0; i < query.size(); ++i) {
        erasing.push_back(untilNextFrame(screen.window, [&] {
                              QTest::keyClick(&screen.window, Qt::Key_Backspace);
                          }).cpuMs);
    }
    std::printf("%s, main-thread CPU from key to next frame:\n", label);
    printSeries("typing \"chat 12\"", typing);
    printSeries("its backspaces", erasing);
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    BenchEnvironment::applicationCreated();

    MainViewModel main(MainViewModel::Services::standard());
    MainViewModel::setSharedForTesting(&main);

    // 10,000 chats of 20 turns, one save.
    QList<ChatMessage> messages;
    for (int i = 0; i < 20; ++i) {
        ChatMessage message;
        message.role = i % 2 ? ChatMessage::MessageRole::assistant : ChatMessage::MessageRole::user;
        message.content = QStringLiteral("Turn %1 of a stored conversation, with a few words of "
                                         "text to decode.")
                              .arg(i);
        messages.append(message);
    }
    const QList<QUuid> ids = fillBenchStore(main, 10000, messages);
    if (ids.isEmpty()) {
        std::fprintf(stderr, "the store could not be saved\n");
        return 1;
    }
    std::printf("Store: 10,000 chats of 20 turns, %lld pinned, %lld archived\n",
                (long long)main.pinnedChatIDs().size(), (long long)main.archivedChatIDs().size());

    {
        // Part of each reload, outside this screen: the sidebar's recent chats, read from the
        // store's summaries without their conversations.
        const qint64 cpu = threadCpuNs();
        main.loadRecentChats();
        std::printf("Of which the sidebar's recent chats: %.0f ms "
                    "main-thread CPU\n",
                    double(threadCpuNs() - cpu) / 1e6);
    }
    {
        Screen screen;
        const Cost open = screen.open("import QtQuick\nimport Lanternfox\nChatsView {}\n");
        std::printf("Chats screen to its first frame: %.0f ms main-thread CPU (%.0f ms wall)\n",
                    open.cpuMs, open.wallMs);
        typeAndErase(screen, "searchField", "Chats screen search");
        auto *model = screen.root->property("viewModel").value<ChatsViewModel *>();
        const QString id = ids.at(5).toString(QUuid::WithoutBraces);
        const Cost pin = untilNextFrame(screen.window, [&] { model->togglePin(id); });
        std::printf("One pin from a row: %.0f ms main-thread CPU (%.0f ms "
                    "wall)\n",
                    pin.cpuMs, pin.wallMs);
    }
    {
        Screen screen;
        const Cost open =
            screen.open("import QtQuick\nimport Lanternfox\nSearchOverlay { isPresented: true }\n");
        std::printf("Search palette to its first frame: %.0f ms main-thread CPU (%.0f ms wall)\n",
                    open.cpuMs, open.wallMs);
        typeAndErase(screen, "searchField", "Search palette");
    }
    MainViewModel::setSharedForTesting(nullptr);
    return 0;
}
