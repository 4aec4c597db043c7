#include "Screenshot.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace TestSupport {

static QString targetPath(const QString &name)
{
    QString dir = qEnvironmentVariable("LANTERNFOX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/lanternfox-screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// Draws the next frame and returns once it is shown; animations step only as frames are drawn.
static bool nextFrame(QQuickWindow *window, const QDeadlineTimer &deadline)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(int(qMax<qint64>(1, deadline.remainingTime())));
}

// A square round what the item and its children draw, wide enough for any turn of them.
static QRect turningBounds(QQuickItem *item)
{
    const QRectF drawn = item->mapRectToScene(item->boundingRect() | item->childrenRect());
    const qreal side = std::hypot(drawn.width(), drawn.height()) + 2;
    QRectF square(0, 0, side, side);
    square.moveCenter(drawn.center());
    return square.toAlignedRect();
}

static QImage pictureLeavingOut(QQuickWindow *window, const QList<QQuickItem *> &moving)
{
    QImage picture = window->grabWindow();
    if (moving.isEmpty())
        return picture;
    QPainter painter(&picture);
    for (QQuickItem *item : moving) {
        if (item)
            painter.fillRect(turningBounds(item), Qt::magenta);
    }
    return picture;
}

// What the window is still to change by itself, below object: a finite animation or a
// transition under way, or a QML Timer yet to fire once (a tooltip's delay, the pause before a
// fade). Timers of C++ objects are not seen: a QTimer or a clock's wait held by a state object
// (a copy button's confirmation, a waveform's tick, a popover's hover pause) is no child in
// this tree. A change such a timer or anything else starts later than two pictures are taken
// apart passes for a still picture: a test that depends on one drives that object's clock
// (ManualClock) or waits for the change itself. Endless animations (a spinner's turn) and the
// items left out are the picture's business.
static void pendingChanges(QObject *object, const QList<QQuickItem *> &moving,
                           QSet<const QObject *> &seen, QStringList *found)
{
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    if (auto *item = qobject_cast<QQuickItem *>(object); item && moving.contains(item))
        return;
    if (object->inherits("QQuickAbstractAnimation")) {
        // The animations it groups run under it: their own flags say nothing.
        if (object->property("running").toBool() && !object->property("paused").toBool() &&
            object->property("loops").toInt() != -1)
            found->append(QString::fromLatin1(object->metaObject()->className()));
        return;
    }
    if ((object->inherits("QQuickTransition") && object->property("running").toBool()) ||
        (object->inherits("QQmlTimer") && object->property("running").toBool() &&
         !object->property("repeat").toBool()))
        found->append(QString::fromLatin1(object->metaObject()->className()));
    for (QObject *child : object->children())
        pendingChanges(child, moving, seen, found);
    // Rows of views and what loaders made may have no object parent in the tree.
    if (auto *item = qobject_cast<QQuickItem *>(object))
        for (QQuickItem *child : item->childItems())
            pendingChanges(child, moving, seen, found);
}

static QStringList pendingChanges(QQuickWindow *window, const QList<QQuickItem *> &moving)
{
    QStringList found;
    QSet<const QObject *> seen;
    // From the root: popups draw in the overlay beside the content item.
    QQuickItem *root = window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    pendingChanges(root, moving, seen, &found);
    return found;
}

bool waitForStillPicture(QQuickWindow *window, int timeoutMs)
{
    return waitForStillPicture(window, {}, timeoutMs);
}

bool waitForStillPicture(QQuickWindow *window, const QList<QQuickItem *> &moving, int timeoutMs)
{
    if (!window)
        return false;
    QDeadlineTimer deadline(timeoutMs);
    while (!pendingChanges(window, moving).isEmpty()) {
        if (!nextFrame(window, deadline)) {
            qInfo("waitForStillPicture: still changing: %s",
                  qPrintable(pendingChanges(window, moving).join(QStringLiteral(", "))));
            return false;
        }
    }
    QImage last = pictureLeavingOut(window, moving);
    while (!deadline.hasExpired()) {
        // Two pictures taken back to back are the same whatever moves: time has to pass
        // between them, and frames with it, for an animation (a colour fading to the other
        // appearance) to show as a change.
        QElapsedTimer between;
        between.start();
        do {
            if (!nextFrame(window, deadline))
                return false;
        } while (between.elapsed() < 50);
        QImage next = pictureLeavingOut(window, moving);
        if (next == last)
            return true;
        last = std::move(next);
    }
    return false;
}

QList<QQuickItem *> spinnersIn(QQuickItem *root)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    for (QQuickItem *child : root->childItems()) {
        if (QByteArray(child->metaObject()->className()).startsWith("AppLoaderSpinner"))
            found.append(child);
        found.append(spinnersIn(child));
    }
    return found;
}

LightAndDark saveLightAndDark(QQuickWindow *window, const QString &name,
                              const std::function<void(bool dark)> &setDark,
                              std::source_location where)
{
    LightAndDark shots;
    if (!window)
        return shots;
    for (const bool dark : {false, true}) {
        setDark(dark);
        if (!waitForStillPicture(window)) {
            QTest::qFail(
                qPrintable(QStringLiteral("%1: the %2 picture never stood still")
                               .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"))),
                where.file_name(), int(where.line()));
            return {};
        }
        (dark ? shots.dark : shots.light) = window->grabWindow();
    }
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
