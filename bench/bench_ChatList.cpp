// The chats screen and the search palette over a store of 10,000 chats of 20 turns each
// (some pinned, some archived). First each opening as a click in the main window makes it: the
// sidebar's "Chats" from the chat screen and its "Search" over it, to the first frame that
// shows them, 7 runs each, taking turns. Then the views alone, offscreen, against a reference:
// a plain ListView with day sections over a QSortFilterProxyModel of the same chats, built in
// the same process. Each opening to its first frame, each keystroke of a typed query and its
// backspaces to the next frame, and one pin from a row. The three views take turns, 7 runs
// each; times are the main thread's CPU time (and the wall time for the openings).

#include "BenchEnvironment.h"
#include "BenchFigures.h"
#include "BenchStore.h"
#include "MainWindowScene.h"
#include "chats/ChatTitleKeys.h"
#include "chats/ChatsViewModel.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSortFilterProxyModel>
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

// The reference rows: title and day of each visible chat, no more.
class ReferenceChats : public QAbstractListModel {
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        DayRole
    };

    explicit ReferenceChats(QList<RecentChat> chats) : m_chats(std::move(chats)) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_chats.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const RecentChat &chat = m_chats.at(index.row());
        if (role == TitleRole || role == Qt::DisplayRole)
            return chat.title;
        if (role == DayRole) // the local day, as the chats screen's sections
            return chat.createdAt.toLocalTime().date().toString(Qt::ISODate);
        return {};
    }
    QHash<int, QByteArray> roleNames() const override
    {
        return {{TitleRole, "title"}, {DayRole, "day"}};
    }

private:
    QList<RecentChat> m_chats;
};

const QByteArray referenceQml = R"(
import QtQuick
Item {
    id: root
    required property var proxy
    TextInput {
        objectName: "searchField"
        width: 300; height: 36
        onTextEdited: root.proxy.setFilterFixedString(text)
    }
    ListView {
        y: 40
        width: parent.width; height: parent.height - 40
        clip: true
        model: root.proxy
        section.property: "day"
        section.delegate: Text { required property string section; height: 26; text: section }
        delegate: Item {
            required property string title
            required property string day
            width: ListView.view.width; height: 66
            Text { x: 24; y: 12; text: parent.title }
            Text { x: 24; y: 36; text: parent.day }
        }
    }
}
)";

// One figure per view: its openings, keystrokes and backspaces over the runs.
struct Figures {
    const char *name;
    BenchFigures::Series openCpu, openWall, typing, erasing;
    // The first keystroke after each opening: the one that used to make every title's key.
    BenchFigures::Series firstKey;
};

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

    // Builds the view and shows it: the cost to the first frame.
    FrameCost open(const std::function<QObject *(QQmlEngine &)> &make)
    {
        return untilNextFrame(window, [&] {
            QObject *created = make(engine);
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

void typeAndErase(Screen &screen, Figures &figures)
{
    QQuickItem *input = screen.find(QStringLiteral("searchField"));
    input->forceActiveFocus();
    const QString query = QStringLiteral("chat 12");
    for (const QChar c : query) {
        const BenchFigures::Load load = BenchFigures::machineLoad();
        const double cpuMs = untilNextFrame(screen.window, [&] {
                                 QTest::keyClick(&screen.window, c.toLatin1());
                             }).cpuMs;
        figures.typing.add(cpuMs, load);
        if (c == query.front())
            figures.firstKey.add(cpuMs, load);
    }
    for (qsizetype i = 0; i < query.size(); ++i) {
        const BenchFigures::Load load = BenchFigures::machineLoad();
        figures.erasing.add(
            untilNextFrame(screen.window,
                           [&] { QTest::keyClick(&screen.window, Qt::Key_Backspace); })
                .cpuMs,
            load);
    }
}

void open(Screen &screen, Figures &figures, const std::function<QObject *(QQmlEngine &)> &make)
{
    const BenchFigures::Load load = BenchFigures::machineLoad();
    const FrameCost cost = screen.open(make);
    figures.openCpu.add(cost.cpuMs, load);
    figures.openWall.add(cost.wallMs, load);
}

void print(const Figures &f, const Figures *reference)
{
    std::printf("%s:\n", f.name);
    std::printf("  to its first frame, main-thread CPU: %s\n", f.openCpu.text("ms", 0).c_str());
    std::printf("  to its first frame, wall:            %s\n", f.openWall.text("ms", 0).c_str());
    std::printf("  a keystroke of \"chat 12\" to the next frame, CPU: %s, worst %.2f ms\n",
                f.typing.text("ms", 2).c_str(), f.typing.max());
    std::printf("    of which the first after opening, CPU: %s, worst %.2f ms\n",
                f.firstKey.text("ms", 2).c_str(), f.firstKey.max());
    std::printf("  its backspaces, CPU: %s, worst %.2f ms\n", f.erasing.text("ms", 2).c_str(),
                f.erasing.max());
    if (!reference)
        return;
    const double open = f.openCpu.median() / reference->openCpu.median();
    const double typing = f.typing.median() / reference->typing.median();
    const double erasing = f.erasing.median() / reference->erasing.median();
    const double worst = std::max(f.typing.max(), f.erasing.max());
    const auto verdict = [](bool ok) { return ok ? "within aim" : "OVER aim"; };
    std::printf("  against the reference: opening %.2fx, keystroke %.2fx, backspace %.2fx (aim "
                "<= 1.5x) %s; worst keystroke %.2f ms (aim <= 16 ms) %s; %s\n",
                open, typing, erasing, verdict(open <= 1.5 && typing <= 1.5 && erasing <= 1.5),
                worst, verdict(worst <= 16), BenchFigures::loadVerdict(f.typing).c_str());
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    environment.applicationCreated();

    MainViewModel main(MainViewModel::Services::standard());
    MainViewModel::setShared(&main);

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
    // BENCH_CHATS=0 measures the screens' floor: the same openings over an empty store.
    const int chatCount = qEnvironmentVariableIsSet("BENCH_CHATS")
                              ? qEnvironmentVariableIntValue("BENCH_CHATS")
                              : 10000;
    const QList<QUuid> ids = fillBenchStore(main, chatCount, messages);
    if (ids.size() != chatCount) {
        std::fprintf(stderr, "the store could not be saved\n");
        return 1;
    }
    std::printf("Store: %d chats of 20 turns, %lld pinned, %lld archived\n", chatCount,
                (long long)main.chatLists()->pinnedChatIDs().size(),
                (long long)main.chatLists()->archivedChatIDs().size());

    {
        // As a click opens them: the chat screen is left for the chats screen, and the palette
        // comes over it.
        MainWindowScene scene(main);
        BenchFigures::Series chatsCpu, chatsWall, paletteCpu, paletteWall;
        FrameCost firstChats, firstPalette;
        for (int run = 0; run < BenchFigures::minimumRuns; ++run) {
            BenchFigures::Load load = BenchFigures::machineLoad();
            const FrameCost chats = scene.click(QStringLiteral("entryChats"));
            chatsCpu.add(chats.cpuMs, load);
            chatsWall.add(chats.wallMs, load);
            scene.click(QStringLiteral("entryNewChat"));
            scene.settle();
            load = BenchFigures::machineLoad();
            const FrameCost palette = scene.click(QStringLiteral("entrySearch"));
            paletteCpu.add(palette.cpuMs, load);
            paletteWall.add(palette.wallMs, load);
            scene.root().setSearchOverlayShown(false, false);
            scene.settle();
            if (run == 0) {
                firstChats = chats;
                firstPalette = palette;
            }
        }
        std::printf("Opened by a click in the main window, %d runs each, taking turns:\n",
                    BenchFigures::minimumRuns);
        std::printf("  Chats screen, click to its first frame, main-thread CPU: %s; first "
                    "opening %.1f ms\n",
                    chatsCpu.text("ms", 1).c_str(), firstChats.cpuMs);
        std::printf("    wall: %s\n", chatsWall.text("ms", 1).c_str());
        std::printf("  Search palette, click to its first frame, main-thread CPU: %s; first "
                    "opening %.1f ms\n",
                    paletteCpu.text("ms", 1).c_str(), firstPalette.cpuMs);
        std::printf("    wall: %s\n", paletteWall.text("ms", 1).c_str());
    }
    {
        // Part of each reload, outside this screen: the sidebar's recent chats, read from the
        // store's summaries without their conversations.
        const qint64 cpu = threadCpuNs();
        main.chatLists()->loadRecentChats();
        std::printf("Of which the sidebar's recent chats: %.0f ms "
                    "main-thread CPU\n",
                    double(threadCpuNs() - cpu) / 1e6);
    }
    {
        // What the first key typed used to make on the main thread, now made on a worker as
        // the list is given: every title's search key (a copy of the list, so none is kept).
        QList<RecentChat> copy = ChatDataService::shared().loadChatSummaries();
        copy.detach();
        const qint64 cpu = threadCpuNs();
        const qsizetype made = ChatTitleKeys::keys(copy, QLocale()).size();
        std::printf("Every title's search key (%lld), made on the main thread for comparison: "
                    "%.0f ms CPU; the screens have them made on a worker\n",
                    (long long)made, double(threadCpuNs() - cpu) / 1e6);
    }
    const auto fromText = [](const QByteArray &qml, const QVariantMap &properties = {}) {
        return [qml, properties](QQmlEngine &engine) -> QObject * {
            QQmlComponent component(&engine);
            component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
            QObject *created = component.createWithInitialProperties(properties);
            if (!created) {
                std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
                std::exit(1);
            }
            return created;
        };
    };
    // The reference: the same visible chats, newest first, in a plain list with a filter. Its
    // rows are read from the store as it opens, as the screens read theirs.
    const auto reference = [&main, fromText](QQmlEngine &engine) -> QObject * {
        auto *chats = new ReferenceChats(
            main.chatLists()->visibleChats(ChatDataService::shared().loadChatSummaries()));
        auto *proxy = new QSortFilterProxyModel(chats);
        proxy->setSourceModel(chats);
        proxy->setFilterRole(ReferenceChats::TitleRole);
        proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        QObject *root =
            fromText(referenceQml,
                     {{QStringLiteral("proxy"), QVariant::fromValue<QObject *>(proxy)}})(engine);
        chats->setParent(root);
        return root;
    };
    const auto chatsScreen = fromText("import QtQuick\nimport Lanternfox\nChatsView {}\n");
    const auto palette =
        fromText("import QtQuick\nimport Lanternfox\nSearchOverlay { isPresented: true }\n");

    Figures figures[3] = {
        {"Reference: ListView with day sections over a filter proxy", {}, {}, {}, {}, {}},
        {"Chats screen", {}, {}, {}, {}, {}},
        {"Search palette", {}, {}, {}, {}, {}}};
    BenchFigures::Series pin;
    for (int run = 0; run < BenchFigures::minimumRuns; ++run) {
        {
            Screen screen;
            open(screen, figures[0], reference);
            typeAndErase(screen, figures[0]);
        }
        {
            Screen screen;
            open(screen, figures[1], chatsScreen);
            typeAndErase(screen, figures[1]);
            auto *model = screen.root->property("viewModel").value<ChatsViewModel *>();
            if (ids.size() > 5) {
                const QString id = ids.at(5).toString(QUuid::WithoutBraces);
                const BenchFigures::Load load = BenchFigures::machineLoad();
                // Pinned and unpinned again, so each run starts from the same marks.
                pin.add(untilNextFrame(screen.window, [&] { model->togglePin(id); }).cpuMs, load);
                untilNextFrame(screen.window, [&] { model->togglePin(id); });
            }
        }
        {
            Screen screen;
            open(screen, figures[2], palette);
            typeAndErase(screen, figures[2]);
        }
    }
    std::printf("%d runs of each view, taking turns:\n", BenchFigures::minimumRuns);
    print(figures[0], nullptr);
    print(figures[1], &figures[0]);
    if (ids.size() > 5)
        std::printf("  one pin from a row, CPU: %s\n", pin.text("ms", 1).c_str());
    print(figures[2], &figures[0]);
    MainViewModel::setShared(nullptr);
    return 0;
}
