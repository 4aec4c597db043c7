/*
 * Shows QML in a window under a Qt test and drives it with mouse, wheel and key events. A load
 * builds the root object in the host's engine, and attach() puts it into the host's window. From
 * then on each input method first waits until the scene has settled, the pointer and wheel methods
 * also check their point against the window, and only then is the event sent; otherwise a failure
 * is recorded at the caller's line and false returned. Held incubation lets a test decide when
 * asynchronously loaded objects get built. Free functions find and describe items in the tree.
 */
#include "QmlTestHost.h"

#include "TestEnvironment.h"

#include <QQmlComponent>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

namespace TestSupport {

QmlTestHost::QmlTestHost(Incubation incubation)
    : m_engine(std::make_unique<QQmlEngine>()), m_window(std::make_unique<QQuickWindow>())
{
    // Lets imports find the modules built into the binary's resources.
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Unless the test holds it, as the program's window does for its engine: what loads
    // asynchronously is built in the window's spare time.
    m_engine->setIncubationController(
        incubation == Incubation::Held ? &m_heldIncubation : m_window->incubationController());
}

QmlTestHost::~QmlTestHost()
{
    // A view that warns as it goes fails the test, also when it goes in cleanup(), where Qt
    // no longer fails warnings by itself.
    failOnAnyWarning();
    // The root goes first, while the window it hangs in and the engine its bindings run in are
    // both still there. After a load that got no root this deletes null, which does nothing.
    delete m_root.data();
    m_window.reset();
    m_engine.reset();
}

QQuickItem *QmlTestHost::loadText(const QString &qml, const QSize &size,
                                  const QVariantMap &properties)
{
    // The address gives the text a place: relative paths and types of the same folder resolve as
    // they would for a file lying there.
    return load(QUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/inline_test.qml")), qml.toUtf8(), size,
                properties);
}

QQuickItem *QmlTestHost::loadModuleFile(const QString &relativePath, const QSize &size,
                                        const QVariantMap &properties)
{
    return load(QUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/") + relativePath), {}, size,
                properties);
}

QQuickItem *QmlTestHost::load(const QUrl &url, const QByteArray &text, const QSize &size,
                              const QVariantMap &properties)
{
    QQmlComponent component(m_engine.get());
    // An empty text selects the file at the URL, so loadText() needs a text that is not empty.
    if (text.isEmpty())
        component.loadUrl(url);
    else
        component.setData(text, url);
    // Errors in reading the QML end here, errors in building the object after the next call; both
    // leave their text in m_error.
    if (component.isError()) {
        m_error = component.errorString();
        return nullptr;
    }
    // The properties are set before the object completes, so a view with required properties can
    // be built and its first bindings already see the values.
    QObject *created = component.createWithInitialProperties(properties);
    if (!created) {
        m_error = component.errorString();
        return nullptr;
    }
    return attach(created, size);
}

QQuickItem *QmlTestHost::attach(QObject *created, const QSize &size)
{
    auto *item = qobject_cast<QQuickItem *>(created);
    if (!item) {
        m_error = QStringLiteral("root object is not an Item");
        // Nothing else owns the object yet: it has no parent and m_root is not set.
        delete created;
        return nullptr;
    }
    // The window and the item get their size before the first show, so the first layout is already
    // done at the size the test asked for.
    m_window->resize(size);
    // This sets the visual parent, not the QObject owner, which is why the destructor deletes the
    // root itself.
    item->setParentItem(m_window->contentItem());
    item->setSize(QSizeF(size));
    m_root = item;
    m_window->show();
    // A failure here returns null although the item stays in the window; m_root already holds it,
    // so the destructor still deletes it.
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        m_error = QStringLiteral("window not exposed");
        return nullptr;
    }
    return item;
}

// Records the failure at the caller's place in the test, where QFAIL would name a line in here. It
// does not end the test function: the methods return false so that the test can stop.
static void fail(const QString &message, QmlTestHost::Where where)
{
    QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
}

// The items below root that await their polish, and the images from local files still loading
// (an image from the network waits for its server: a test waits for that itself).
static void unsettled(QQuickItem *root, QStringList *polish, QStringList *images)
{
    // Only children are examined, so the item a walk starts from is never listed itself.
    for (QQuickItem *child : root->childItems()) {
        if (QQuickTest::qIsPolishScheduled(child))
            polish->append(describe(child));
        // The image class is private to Qt Quick, so it is matched by name and its status read as
        // a plain number.
        if (child->inherits("QQuickImageBase") &&
            child->property("status").toInt() == 2 /* Image.Loading */) {
            // Besides files this takes in the binary's resources and the pictures of image
            // providers. A source with another scheme, such as http, is left out even while it
            // loads.
            const QUrl source = child->property("source").toUrl();
            if (source.isLocalFile() || source.scheme() == QLatin1String("qrc") ||
                source.scheme() == QLatin1String("image"))
                images->append(describe(child) + QLatin1Char(' ') + source.toString());
        }
        unsettled(child, polish, images);
    }
}

// Names what the scene still waits for, in words fit for a failure message; an empty list means
// settled. The caller passes the number of objects being built, since the window alone does not
// tell whether they are held on purpose.
QStringList unsettledParts(QQuickWindow *window, int incubating)
{
    QStringList polish, images, parts;
    // True when any item of the window awaits its polish; the walk below then names the items.
    if (QQuickTest::qIsPolishScheduled(window))
        polish << QStringLiteral("the window");
    unsettled(window->contentItem(), &polish, &images);
    if (!polish.isEmpty())
        parts << QStringLiteral("still awaiting their polish: %1")
                     .arg(polish.join(QStringLiteral(", ")));
    if (incubating > 0)
        parts << QStringLiteral("%1 objects still to be built").arg(incubating);
    if (!images.isEmpty())
        parts << QStringLiteral("images still loading: %1").arg(images.join(QStringLiteral(", ")));
    return parts;
}

// The count comes as a function because it must be read afresh at each poll. The wait keeps the
// event loop running, which is what lets polish, loading and building go on.
QStringList waitUntilSettled(QQuickWindow *window, const std::function<int()> &incubating)
{
    // Far beyond what a settling scene takes on a busy machine: only one that never settles
    // reaches it.
    (void)QTest::qWaitFor([&] { return unsettledParts(window, incubating()).isEmpty(); }, 20000);
    // Looked at once more, because the wait tells only that time ran out, not what was left.
    return unsettledParts(window, incubating());
}

bool QmlTestHost::waitForSettledScene(Where where)
{
    // Held objects are not counted: nothing builds them while the test waits, so counting them
    // would use up the whole wait and then fail.
    const QStringList parts = waitUntilSettled(
        m_window.get(), [this] { return isHoldingIncubation() ? 0 : incubatingCount(); });
    if (parts.isEmpty())
        return true;
    fail(QStringLiteral("the scene never settled: %1").arg(parts.join(QStringLiteral("; "))),
         where);
    return false;
}

bool QmlTestHost::checkPoint(QPoint point, const char *action, const QString &target, Where where)
{
    // In a window of 400x300 the last point inside is (399, 299); (400, 10) is already outside.
    if (QRect(QPoint(), m_window->size()).contains(point))
        return true;
    const QString message = QStringLiteral("%1: %2 at (%3, %4) lies outside the window (%5x%6)")
                                .arg(QLatin1String(action), target)
                                .arg(point.x())
                                .arg(point.y())
                                .arg(m_window->width())
                                .arg(m_window->height());
    fail(message, where);
    return false;
}

bool QmlTestHost::settledPointOf(QQuickItem *item, const char *action, QPoint *point, Where where)
{
    if (!item) {
        fail(QStringLiteral("%1: no item").arg(QLatin1String(action)), where);
        return false;
    }
    // The point is worked out only after settling, since a pending polish can still move or resize
    // the item. An unscaled item of 100x20 at (30, 40) then gives its centre, (80, 50).
    if (!waitForSettledScene(where))
        return false;
    *point = item->mapToScene(item->boundingRect().center()).toPoint();
    return checkPoint(*point, action, describe(item), where);
}

bool QmlTestHost::settledPointIn(QQuickItem *item, QPointF localPoint, const char *action,
                                 QPoint *point, Where where)
{
    if (!item) {
        fail(QStringLiteral("%1: no item").arg(QLatin1String(action)), where);
        return false;
    }
    // Mapped after settling here too, then rounded to whole pixels: (5.4, 2.6) in an unscaled item
    // at (30, 40) becomes (35, 43).
    if (!waitForSettledScene(where))
        return false;
    *point = item->mapToScene(localPoint).toPoint();
    return checkPoint(*point, action,
                      QStringLiteral("(%1, %2) of %3")
                          .arg(localPoint.x())
                          .arg(localPoint.y())
                          .arg(describe(item)),
                      where);
}

bool QmlTestHost::clickAt(QQuickItem *item, QPointF localPoint, Qt::MouseButton button,
                          Qt::KeyboardModifiers modifiers, Where where)
{
    QPoint p;
    if (!settledPointIn(item, localPoint, "click", &p, where))
        return false;
    QTest::mouseClick(m_window.get(), button, modifiers, p);
    return true;
}

bool QmlTestHost::doubleClickAt(QQuickItem *item, QPointF localPoint, Where where)
{
    QPoint p;
    if (!settledPointIn(item, localPoint, "double-click", &p, where))
        return false;
    QTest::mouseDClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, p);
    return true;
}

bool QmlTestHost::moveTo(QQuickItem *item, QPointF localPoint, Where where)
{
    QPoint p;
    if (!settledPointIn(item, localPoint, "move", &p, where))
        return false;
    QTest::mouseMove(m_window.get(), p);
    return true;
}

bool QmlTestHost::press(QQuickItem *item, QPointF localPoint, Qt::MouseButton button, Where where)
{
    QPoint p;
    if (!settledPointIn(item, localPoint, "press", &p, where))
        return false;
    // The button stays down until a release(), so moves in between act as a drag.
    QTest::mousePress(m_window.get(), button, Qt::NoModifier, p);
    return true;
}

bool QmlTestHost::release(QQuickItem *item, QPointF localPoint, Qt::MouseButton button, Where where)
{
    QPoint p;
    // Settling again lets what the press or a drag began come to rest before the button goes up.
    // The item's place is read anew, so if it has moved since the press, the release follows it.
    if (!settledPointIn(item, localPoint, "release", &p, where))
        return false;
    QTest::mouseRelease(m_window.get(), button, Qt::NoModifier, p);
    return true;
}

bool QmlTestHost::click(QQuickItem *item, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                        Where where)
{
    QPoint p;
    if (!settledPointOf(item, "click", &p, where))
        return false;
    QTest::mouseClick(m_window.get(), button, modifiers, p);
    return true;
}

bool QmlTestHost::clickAt(QPoint point, Qt::MouseButton button, Where where)
{
    // The order matters: the check runs against the window as it is after settling, and a scene
    // that never settles reports that one failure only.
    if (!waitForSettledScene(where) ||
        !checkPoint(point, "click", QStringLiteral("the point"), where))
        return false;
    QTest::mouseClick(m_window.get(), button, Qt::NoModifier, point);
    return true;
}

bool QmlTestHost::hover(QQuickItem *item, Where where)
{
    QPoint p;
    if (!settledPointOf(item, "hover", &p, where))
        return false;
    QTest::mouseMove(m_window.get(), p);
    return true;
}

bool QmlTestHost::moveTo(QPoint point, Where where)
{
    if (!waitForSettledScene(where) ||
        !checkPoint(point, "move", QStringLiteral("the point"), where))
        return false;
    QTest::mouseMove(m_window.get(), point);
    return true;
}

bool QmlTestHost::press(QPoint point, Qt::MouseButton button, Where where)
{
    if (!waitForSettledScene(where) ||
        !checkPoint(point, "press", QStringLiteral("the point"), where))
        return false;
    QTest::mousePress(m_window.get(), button, Qt::NoModifier, point);
    return true;
}

bool QmlTestHost::release(QPoint point, Qt::MouseButton button, Where where)
{
    if (!waitForSettledScene(where) ||
        !checkPoint(point, "release", QStringLiteral("the point"), where))
        return false;
    QTest::mouseRelease(m_window.get(), button, Qt::NoModifier, point);
    return true;
}

bool QmlTestHost::wheel(QPoint point, QPoint angleDelta, Where where)
{
    if (!waitForSettledScene(where) ||
        !checkPoint(point, "wheel", QStringLiteral("the point"), where))
        return false;
    // The pixel delta is left empty and no scroll phase given, as from a plain mouse wheel. The
    // angle is in eighths of a degree, so 120 is one notch of a common wheel.
    QWheelEvent event(point, m_window->mapToGlobal(point), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_window.get(), &event);
    return true;
}

bool QmlTestHost::typeText(const QString &text, Where where)
{
    if (!waitForSettledScene(where))
        return false;
    // QTest has no keyClicks() for a QWindow; send one key event per character.
    for (const QChar c : text) {
        // The key code is 0 and only the text is set: handlers that look for a certain key need
        // pressKey(). The window passes keys to the item with active focus, which must be set
        // beforehand; true means only that the events were sent.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(m_window.get(), &press);
        QCoreApplication::sendEvent(m_window.get(), &release);
    }
    return true;
}

bool QmlTestHost::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers, Where where)
{
    if (!waitForSettledScene(where))
        return false;
    QTest::keyClick(m_window.get(), key, modifiers);
    return true;
}

// The popup object itself, or the one whose item holds the given item.
static QObject *popupOf(QObject *object)
{
    // A popup is no QQuickItem, so it is recognised by class name before the walk up the items
    // begins.
    if (object && object->inherits("QQuickPopup"))
        return object;
    for (auto *item = qobject_cast<QQuickItem *>(object); item; item = item->parentItem()) {
        // The popup is the QObject parent of this item; parentItem() would lead on up the visual
        // tree and miss it.
        if (item->inherits("QQuickPopupItem"))
            return item->parent();
    }
    return nullptr;
}

bool QmlTestHost::waitForPopupPlaced(QObject *popupOrItemInside, Where where)
{
    // Guarded, because the wait below runs the event loop, in which the popup may be deleted. The
    // message then says "no item".
    const QPointer<QObject> popup = popupOf(popupOrItemInside);
    if (!popup) {
        fail(QStringLiteral("waitForPopupPlaced: %1 is no popup nor in one")
                 .arg(describe(popupOrItemInside)),
             where);
        return false;
    }
    // "opened" turns true only once the enter transition is over, so the popup no longer moves
    // when its items are clicked.
    if (!QTest::qWaitFor([&popup] { return popup && popup->property("opened").toBool(); })) {
        fail(QStringLiteral("waitForPopupPlaced: %1 never opened").arg(describe(popup)), where);
        return false;
    }
    return waitForSettledScene(where);
}

// Types a text letter by letter while rows the list asked for ahead are still unbuilt, so that the
// filter changes the list under them, then builds all that is left. It needs a host that holds
// incubation and a list taller than its view.
bool QmlTestHost::typeFilterOverHeldRows(QQuickItem *list, QQuickItem *field, const QString &text,
                                         Where where)
{
    if (!isHoldingIncubation()) {
        fail(QStringLiteral("typeFilterOverHeldRows: the host does not hold incubation"), where);
        return false;
    }
    if (!list || !field) {
        fail(QStringLiteral("typeFilterOverHeldRows: no %1")
                 .arg(list ? QStringLiteral("field") : QStringLiteral("list")),
             where);
        return false;
    }
    if (!waitForSettledScene(where))
        return false;
    // With every row in sight, scrolling would ask for no further ones and the letters would meet
    // nothing held.
    if (list->property("contentHeight").toReal() <= list->height()) {
        fail(QStringLiteral("typeFilterOverHeldRows: %1 has no rows beyond its sight")
                 .arg(describe(list)),
             where);
        return false;
    }
    // typeText() sends its keys to the window, so the field must have the focus first.
    field->forceActiveFocus();
    for (const QChar c : text) {
        // Between two keystrokes the window builds rows ahead: the list asks for some now.
        if (!waitForSettledScene(where))
            return false;
        // Repeated for each letter, since the filter may have changed the rows. At the end of the
        // list there may be nothing left to ask for, and the letter is typed all the same.
        scrollUntilRowsAhead(list);
        if (!typeText(QString(c), where))
            return false;
    }
    incubateAll();
    return waitForSettledScene(where);
}

void QmlTestHost::scrollUntilRowsAhead(QQuickItem *view)
{
    // Built, everything held so far asks for nothing more: what is held after this is what
    // the moves asked for.
    incubateAll();
    // Steps of one pixel stop the view at the first row it asks for. A view 300 high moves at most
    // 300 steps, less if it reaches its end, and is not scrolled back afterwards.
    for (qreal moved = 0;
         moved < view->height() && incubatingCount() == 0 && !view->property("atYEnd").toBool();
         ++moved)
        view->setProperty("contentY", view->property("contentY").toReal() + 1);
}

void QmlTestHost::holdIncubation()
{
    // From here the event loop no longer builds what loads asynchronously: it waits for
    // incubateAll() or incubateFor(), and settling stops counting it.
    m_engine->setIncubationController(&m_heldIncubation);
}

void QmlTestHost::releaseIncubation()
{
    if (!isHoldingIncubation())
        return;
    // The window's controller starts on a change of the count, which it would not see.
    incubateAll();
    m_engine->setIncubationController(m_window->incubationController());
}

bool QmlTestHost::isHoldingIncubation() const
{
    // The engine's own setting is the only record of holding, so there is no flag to keep in step
    // with it.
    return m_engine->incubationController() == &m_heldIncubation;
}

int QmlTestHost::incubatingCount() const
{
    // Asks whichever controller is in place, so the count is right whether the host holds or not.
    return m_engine->incubationController()->incubatingObjectCount();
}

void QmlTestHost::incubateAll()
{
    // A finished object may start others (a list asks for its next row): until none wait.
    while (m_heldIncubation.incubatingObjectCount() > 0)
        m_heldIncubation.incubateFor(100);
}

void QmlTestHost::incubateFor(int msecs)
{
    // May return with objects unfinished when the time is up, which lets a test look at a
    // half-built scene.
    m_heldIncubation.incubateFor(msecs);
}

QQuickItem *loadView(std::unique_ptr<QmlTestHost> &host, const QString &relativePath,
                     const QSize &size, const QVariantMap &properties,
                     QmlTestHost::Incubation incubation)
{
    // The new host is made before the old one is destroyed; items found in the old one are then
    // gone.
    host = std::make_unique<QmlTestHost>(incubation);
    QQuickItem *view = host->loadModuleFile(relativePath, size, properties);
    // The host stays set after a failed load, so a caller must test the returned view, not the
    // host.
    if (!view)
        qWarning("%s: %s", qPrintable(relativePath), qPrintable(host->lastError()));
    return view;
}

// Follows the visual children, not the QObject ones, so items count where they are shown. An item
// comes before those inside it, and the search goes on below a match; the root itself is never
// matched.
QList<QQuickItem *> findAll(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> found;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (child->objectName() == objectName)
            found.append(child);
        found += findAll(child, objectName);
    }
    return found;
}

QQuickItem *findIn(QQuickItem *root, const QString &objectName)
{
    const QList<QQuickItem *> all = findAll(root, objectName);
    // With two items of that name, one inside the other, this gives the outer one.
    return all.isEmpty() ? nullptr : all.first();
}

QList<QQuickItem *> formattedTextsShowing(QQuickItem *root, const QString &needle)
{
    QList<QQuickItem *> found;
    // Null is allowed here, whereas findAll() needs a root.
    if (!root)
        return found;
    for (QQuickItem *child : root->childItems()) {
        const QVariant format = child->property("textFormat");
        // Format 0 is plain text. Any other counts, also AutoText, the default, under which markup
        // in the text could take effect.
        if (child->inherits("QQuickText") && child->isVisible() && format.isValid() &&
            format.toInt() != 0 && child->property("text").toString().contains(needle))
            found.append(child);
        found.append(formattedTextsShowing(child, needle));
    }
    return found;
}

QString describe(const QObject *item)
{
    // Null is accepted, so that failure messages can describe an item that was not found.
    if (!item)
        return QStringLiteral("no item");
    const QString name = item->objectName();
    const QString type = QString::fromLatin1(item->metaObject()->className());
    // A named button reads like 'send' (QQuickRectangle), an unnamed one just QQuickRectangle.
    return name.isEmpty() ? type : QStringLiteral("'%1' (%2)").arg(name, type);
}

} // namespace TestSupport
