#include "Screenshot.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QtTest>

namespace TestSupport {

static QString targetPath(const QString &name)
{
    QString dir = qEnvironmentVariable("LANTERNFOX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/lanternfox-screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

bool waitForStillPicture(QQuickWindow *window, int timeoutMs)
{
    if (!window)
        return false;
    QImage last = window->grabWindow();
    return QTest::qWaitFor(
        [&] {
            QImage next = window->grabWindow();
            const bool still = next == last;
            last = std::move(next);
            return still;
        },
        timeoutMs);
}

QString saveScreenshot(QQuickWindow *window, const QString &name)
{
    if (!window)
        return {};
    const QImage image = window->grabWindow();
    const QString path = targetPath(name);
    return image.save(path) ? path : QString();
}

QString saveScreenshot(QQuickItem *item, const QString &name)
{
    if (!item)
        return {};
    const QSharedPointer<QQuickItemGrabResult> result = item->grabToImage();
    if (!result)
        return {};
    bool ready = false;
    QObject::connect(result.data(), &QQuickItemGrabResult::ready, [&ready] { ready = true; });
    if (!QTest::qWaitFor([&ready] { return ready; }, 5000))
        return {};
    const QString path = targetPath(name);
    return result->image().save(path) ? path : QString();
}

} // namespace TestSupport
