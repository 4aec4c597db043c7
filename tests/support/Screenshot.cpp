#include "Screenshot.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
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
    // Two pictures taken back to back are the same whatever moves: time has to pass between
    // them for an animation (a colour fading to the other appearance) to show as a change.
    QImage last = window->grabWindow();
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QTest::qWait(50);
        QImage next = window->grabWindow();
        if (next == last)
            return true;
        last = std::move(next);
    }
    return false;
}

LightAndDark saveLightAndDark(QQuickWindow *window, const QString &name,
                              const std::function<void(bool dark)> &setDark)
{
    LightAndDark shots;
    if (!window)
        return shots;
    setDark(false);
    waitForStillPicture(window);
    shots.light = window->grabWindow();
    setDark(true);
    waitForStillPicture(window);
    shots.dark = window->grabWindow();
    shots.darkPath = saveScreenshot(window, name + QStringLiteral("_dark"));
    if (shots.darkPath.isEmpty())
        return shots;
    const QString dir = QFileInfo(shots.darkPath).absolutePath() + QLatin1Char('/');
    shots.light.save(dir + name + QStringLiteral("_light.png"));
    QImage both(shots.light.width() * 2, shots.light.height(), QImage::Format_RGB32);
    QPainter painter(&both);
    painter.drawImage(0, 0, shots.light);
    painter.drawImage(shots.light.width(), 0, shots.dark);
    painter.end();
    both.save(dir + name + QStringLiteral(".png"));
    return shots;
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
