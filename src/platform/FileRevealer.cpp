#include "FileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QJSEngine>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFileRevealer, "lanternfox.settings.reveal")

namespace {
const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
} // namespace

FileRevealer::FileRevealer(QObject *parent) : QObject(parent) {}

FileRevealer &FileRevealer::shared()
{
    static FileRevealer *revealer = new FileRevealer;
    return *revealer;
}

FileRevealer *FileRevealer::create(QQmlEngine *, QJSEngine *)
{
    FileRevealer *revealer = &shared();
    QJSEngine::setObjectOwnership(revealer, QJSEngine::CppOwnership);
    return revealer;
}

void FileRevealer::reveal(const QUrl &file)
{
    if (m_handler)
        m_handler(file);
    else
        revealOnDesktop(file);
    emit revealed(file);
}

void FileRevealer::setHandlerForTesting(Handler handler)
{
    m_handler = std::move(handler);
}

void FileRevealer::revealOnDesktop(const QUrl &file)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(file);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        fileManagerService, QStringLiteral("/org/freedesktop/FileManager1"), fileManagerService,
        QStringLiteral("ShowItems"));
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    // Nothing is asked of the bus beforehand and nothing waits for the answer: the bus starts
    // a file manager or says there is none, and the folder opens only then.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &shared());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [file, watcher] {
        watcher->deleteLater();
        const QDBusError::ErrorType error = watcher->error().type();
        // A file manager that answers late may still show the file: no second window.
        if (watcher->isError() && error != QDBusError::NoReply && error != QDBusError::Timeout) {
            qCInfo(lcFileRevealer)
                << "no file manager on the session bus; opening the folder:" << watcher->error();
            openFolder(file);
        }
    });
}

void FileRevealer::openFolder(const QUrl &file)
{
    const QString folder = QFileInfo(file.toLocalFile()).absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
