#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;

// Shows a saved file in the desktop's file manager with the file selected (the
// org.freedesktop.FileManager1 D-Bus service); where no file manager offers that, opens the
// file's folder instead, without waiting on the bus. Main thread only.
class FileRevealer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Handler = std::function<void(const QUrl &file)>;

    static FileRevealer &shared();
    static FileRevealer *create(QQmlEngine *, QJSEngine *);

    // Does not check the file: a missing one is still handed on.
    Q_INVOKABLE void reveal(const QUrl &file);

    // Tests: capture the files instead of revealing them; an empty handler restores the
    // desktop's.
    void setHandlerForTesting(Handler handler);

signals:
    void revealed(const QUrl &file);

private:
    explicit FileRevealer(QObject *parent = nullptr);
    static void revealOnDesktop(const QUrl &file);
    static void openFolder(const QUrl &file);

    Handler m_handler;
};
