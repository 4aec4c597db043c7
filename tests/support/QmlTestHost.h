#pragma once

#include <QPoint>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <source_location>

namespace TestSupport {

// Hosts one QML item in an offscreen window with the app's module on the import path,
// so C++ tests can load a view, click it, type into it and read its properties.
class QmlTestHost {
public:
    // Window: what loads asynchronously (rows a list builds ahead, asynchronous loaders) is
    // built in the window's spare time, as in the program. Held: it waits, half built, until
    // the test drives it (incubateAll, incubateFor).
    enum class Incubation {
        Window,
        Held
    };

    explicit QmlTestHost(Incubation incubation = Incubation::Window);
    ~QmlTestHost();

    QQmlEngine &engine() { return *m_engine; }
    QQuickWindow *window() { return m_window.get(); }

    // Loads QML text (an "import Lanternfox" is not added: write the imports you need).
    QQuickItem *loadText(const QString &qml, const QSize &size = QSize(800, 600),
                         const QVariantMap &properties = {});
    // Loads a file of the module, e.g. "ui/AppLoaderSpinner.qml".
    QQuickItem *loadModuleFile(const QString &relativePath, const QSize &size = QSize(800, 600),
                               const QVariantMap &properties = {});
    QString lastError() const { return m_error; }

    template <typename T = QQuickItem> T *find(const QString &objectName) const
    {
        return m_root ? m_root->findChild<T *>(objectName) : nullptr;
    }
    QQuickItem *root() const { return m_root; }

    // The pointer and key helpers act on a settled scene: they first wait until no item of
    // the window awaits its polish (popups place themselves in theirs), nothing waits to be
    // built (asynchronous loaders, rows built ahead; unless the test holds incubation) and no
    // image from a local file is still loading, then read the point. A missing item, a scene
    // that never settles or a point outside the window fails the test with a message naming
    // the item and the point, and nothing is sent; they return false then. A point given with
    // an item is in that item's coordinates and mapped once the scene has settled (where the
    // item lies then); one given alone is in window coordinates.
    using Where = std::source_location;
    bool waitForSettledScene(Where where = Where::current());
    bool click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier, Where where = Where::current());
    bool clickAt(QPoint point, Qt::MouseButton button = Qt::LeftButton,
                 Where where = Where::current());
    bool clickAt(QQuickItem *item, QPointF localPoint, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier, Where where = Where::current());
    bool doubleClickAt(QQuickItem *item, QPointF localPoint, Where where = Where::current());
    bool hover(QQuickItem *item, Where where = Where::current());
    bool moveTo(QPoint point, Where where = Where::current());
    bool moveTo(QQuickItem *item, QPointF localPoint, Where where = Where::current());
    bool press(QPoint point, Qt::MouseButton button = Qt::LeftButton,
               Where where = Where::current());
    bool press(QQuickItem *item, QPointF localPoint, Qt::MouseButton button = Qt::LeftButton,
               Where where = Where::current());
    bool release(QPoint point, Qt::MouseButton button = Qt::LeftButton,
                 Where where = Where::current());
    bool release(QQuickItem *item, QPointF localPoint, Qt::MouseButton button = Qt::LeftButton,
                 Where where = Where::current());
    // A wheel turn at point; angleDelta in eighths of a degree, as QWheelEvent has it.
    bool wheel(QPoint point, QPoint angleDelta, Where where = Where::current());
    bool typeText(const QString &text, Where where = Where::current());
    bool pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  Where where = Where::current());

    // Waits until a popup (a popover, a menu, a dialog), given itself or an item it shows, has
    // opened and placed itself: its opening transition over and the scene settled. Being
    // visible is not enough: it places itself in its polish, after it shows.
    bool waitForPopupPlaced(QObject *popupOrItemInside, Where where = Where::current());

    // While incubation is held: builds what is held, then scrolls a list or grid view down a
    // pixel at a time, as a wheel's first touch does, until it has asked for a row ahead of
    // its sight (a move that brings a row into sight makes that row at once; one that brings
    // none asks for rows ahead once the rows built ahead end within the buffer), its end, or
    // its height on for a view that builds none ahead.
    void scrollUntilRowsAhead(QQuickItem *view);
    // Types a filter into field as a user does, while the window builds the rows the list
    // builds ahead: before each keystroke the list is scrolled until it asks for some, which
    // the host, holding incubation, keeps half built; after the last, what was held is built.
    // Fails the test when the list has no rows beyond its sight to build ahead.
    bool typeFilterOverHeldRows(QQuickItem *list, QQuickItem *field, const QString &text,
                                Where where = Where::current());

    // Switches between the window's incubation and a held one while a view is shown.
    // Releasing first builds everything that waits.
    void holdIncubation();
    void releaseIncubation();
    bool isHoldingIncubation() const;
    // What waits to be built, and building it, while held.
    int incubatingCount() const;
    void incubateAll();
    void incubateFor(int msecs);

private:
    QQuickItem *attach(QObject *created, const QSize &size);
    QQuickItem *load(const QUrl &url, const QByteArray &text, const QSize &size,
                     const QVariantMap &properties);
    bool settledPointOf(QQuickItem *item, const char *action, QPoint *point, Where where);
    bool settledPointIn(QQuickItem *item, QPointF localPoint, const char *action, QPoint *point,
                        Where where);
    bool checkPoint(QPoint point, const char *action, const QString &target, Where where);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQmlIncubationController m_heldIncubation;
    QPointer<QQuickItem> m_root;
    QString m_error;
};

// A view test's load: a fresh host in `host` showing the module's file (e.g.
// "chat/ChatView.qml"); the view, or none after a warning with the load's error, which fails
// the test.
QQuickItem *loadView(std::unique_ptr<QmlTestHost> &host, const QString &relativePath,
                     const QSize &size, const QVariantMap &properties = {},
                     QmlTestHost::Incubation incubation = QmlTestHost::Incubation::Window);

// What keeps a window's scene from being settled, as the host's pointer helpers wait for it:
// the window or an item awaiting its polish, objects still to be built (incubating of them)
// and images from local files still loading. Empty once it has settled.
QStringList unsettledParts(QQuickWindow *window, int incubating);
// Waits until the scene has settled, or far longer than a settling scene takes on a busy
// machine; what is still unsettled then (empty: settled). incubating counts what waits to be
// built.
QStringList waitUntilSettled(QQuickWindow *window, const std::function<int()> &incubating);

// Items made by repeaters, loaders and list views are children in the item tree, not child
// objects: these search that tree below root (root itself not included), depth first.
QList<QQuickItem *> findAll(QQuickItem *root, const QString &objectName);
QQuickItem *findIn(QQuickItem *root, const QString &objectName);
// The visible text items below root showing needle in anything but plain text (markup in a
// title would be rendered, an image in it fetched).
QList<QQuickItem *> formattedTextsShowing(QQuickItem *root, const QString &needle);
// How an item is named in a failure message: its objectName and class.
QString describe(const QObject *item);

} // namespace TestSupport
