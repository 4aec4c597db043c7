#pragma once

#include "BenchFigures.h"
#include "chats/ChatsViewModel.h"
#include "platform/NotificationCenter.h"
#include "shell/MainViewModel.h"
#include "shell/RootViewModel.h"
#include "store/ChatDataService.h"
#include "store/ObjectContext.h"
#include "store/PersistenceController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <time.h>

#include <cstdio>
#include <functional>
#include <memory>

// What an action costs up to the window's next frame: the main thread's CPU time and the wall
// time.
struct FrameCost {
    double cpuMs = 0;
    double wallMs = 0;
};

inline double threadCpuMsNow()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Runs action, then waits for the window's next frame.
inline FrameCost untilNextFrame(QQuickWindow &window, const std::function<void()> &action)
{
    QEventLoop loop;
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadCpuMsNow();
    action();
    window.update();
    if (!swapped)
        loop.exec();
    QObject::disconnect(connection);
    return {threadCpuMsNow() - cpu, double(wall.nsecsElapsed()) / 1e6};
}

// The main window's root view (sidebar, screen stack, overlay layers) over the shared
// application state, driven by mouse clicks as a user drives it: an opening is measured from
// the click to the frame that shows what it opened.
class MainWindowScene {
public:
    explicit MainWindowScene(MainViewModel &main)
        : m_root(&main, &NotificationCenter::defaultCenter())
    {
        RootViewModel::setSharedForTesting(&m_root);
        main.preferences()->setHasAcknowledgedOnboarding(true);
        main.setShowDataRetentionAlert(false);
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // As the program's window does for its engine: what loads asynchronously is built in
        // the window's spare time (without it, it waits until something forces it).
        m_engine.setIncubationController(m_window.incubationController());
        m_window.resize(1320, 749);
        m_window.show();
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Lanternfox\nRootView {}\n",
                          QUrl(QStringLiteral("qrc:/bench/MainWindow.qml")));
        m_item.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!m_item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        m_item->setParentItem(m_window.contentItem());
        m_item->setSize(QSizeF(1320, 749));
        untilNextFrame(m_window, [] {});
        // As the program's start does once its window shows: the sidebar's chats are read,
        // every chat's summary is read ahead on a worker and the chats screen's list worked
        // out; a user's first click comes after.
        main.chatLists()->loadRecentChats();
        ChatsViewModel::prepareAhead();
        ObjectContext &context = PersistenceController::shared().viewContext();
        QElapsedTimer waited;
        waited.start();
        while (!ChatDataService::shared().summaries().isCurrent(context) &&
               waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!ChatDataService::shared().summaries().isCurrent(context))
            std::fprintf(stderr, "the chats were not read ahead: openings read the store\n");
    }
    ~MainWindowScene()
    {
        m_item.reset();
        RootViewModel::setSharedForTesting(nullptr);
    }

    QQuickWindow &window() { return m_window; }
    RootViewModel &root() { return m_root; }

    // The item of that name whose property has that value (any, when no property is given).
    QQuickItem *find(const QString &name, const char *property = nullptr,
                     const QVariant &value = {}) const
    {
        std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *item) -> QQuickItem * {
            for (QQuickItem *child : item->childItems()) {
                if (child->objectName() == name &&
                    (!property || child->property(property) == value))
                    return child;
                if (QQuickItem *found = search(child))
                    return found;
            }
            return nullptr;
        };
        return search(m_window.contentItem());
    }

    // A left click at the item's centre, and the frame after it.
    FrameCost click(QQuickItem *item)
    {
        if (!item) {
            std::fprintf(stderr, "nothing to click\n");
            std::exit(1);
        }
        const QPoint at =
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        return untilNextFrame(m_window,
                              [&] { QTest::mouseClick(&m_window, Qt::LeftButton, {}, at); });
    }
    FrameCost click(const QString &name, const char *property = nullptr, const QVariant &value = {})
    {
        return click(find(name, property, value));
    }
    // Lets the event loop run until nothing is left to do at once (a fade, a deferred load).
    void settle(int ms = 300)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

private:
    RootViewModel m_root;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_item;
};
