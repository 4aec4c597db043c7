#include "FileRevealer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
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
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(fileManagerService).value()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            fileManagerService, QStringLiteral("/org/freedesktop/FileManager1"), fileManagerService,
            QStringLiteral("ShowItems"));
        call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
        // Asynchronous: a slow file manager must not hold up the window.
        if (bus.send(call))
            return;
    }
    qCInfo(lcFileRevealer) << "no file manager on the session bus; opening the folder";
    const QString folder = QFileInfo(file.toLocalFile()).absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
