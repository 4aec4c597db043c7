#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

// A view of the module made from a few lines of QML, shown in a window of its own that
// counts the frames it draws.
struct QmlWindowScene {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    int frames = 0;

    bool show(const QByteArray &qml)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/bench.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return false;
        }
        window.resize(900, 800);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(900, 800));
        QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [this] { ++frames; });
        window.show();
        return true;
    }

    // Runs the event loop until `done` or for at most `capMs`.
    static void waitUntil(const std::function<bool()> &done, int capMs = 60000)
    {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(1);
        QElapsedTimer wall;
        wall.start();
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done() || wall.elapsed() > capMs)
                loop.quit();
        });
        poll.start();
        loop.exec();
    }
};
