#include "QmlTestHost.h"

#include <QQmlComponent>
#include <QtTest>

namespace TestSupport {

QmlTestHost::QmlTestHost()
    : m_engine(std::make_unique<QQmlEngine>()), m_window(std::make_unique<QQuickWindow>())
{
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // As the program's window does for its engine: what loads asynchronously is built in the
    // window's spare time.
    m_engine->setIncubationController(m_window->incubationController());
}

QmlTestHost::~QmlTestHost()
{
    delete m_root.data();
    m_window.reset();
    m_engine.reset();
}

QQuickItem *QmlTestHost::loadText(const QString &qml, const QSize &size,
                                  const QVariantMap &properties)
{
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
    if (text.isEmpty())
        component.loadUrl(url);
    else
        component.setData(text, url);
    if (component.isError()) {
        m_error = component.errorString();
        return nullptr;
    }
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
        delete created;
        return nullptr;
    }
    m_window->resize(size);
    item->setParentItem(m_window->contentItem());
    item->setSize(QSizeF(size));
    m_root = item;
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        m_error = QStringLiteral("window not exposed");
        return nullptr;
    }
    return item;
}

void QmlTestHost::click(QQuickItem *item, Qt::MouseButton button)
{
    if (!item)
        return;
    const QPoint p = item->mapToScene(item->boundingRect().center()).toPoint();
    QTest::mouseClick(m_window.get(), button, Qt::NoModifier, p);
}

void QmlTestHost::hover(QQuickItem *item)
{
    if (!item)
        return;
    const QPoint p = item->mapToScene(item->boundingRect().center()).toPoint();
    QTest::mouseMove(m_window.get(), p);
}

void QmlTestHost::typeText(const QString &text)
{
    // QTest has no keyClicks() for a QWindow; send one key event per character.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(m_window.get(), &press);
        QCoreApplication::sendEvent(m_window.get(), &release);
    }
}

void QmlTestHost::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window.get(), key, modifiers);
}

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
    return all.isEmpty() ? nullptr : all.first();
}

QList<QQuickItem *> formattedTextsShowing(QQuickItem *root, const QString &needle)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    for (QQuickItem *child : root->childItems()) {
        const QVariant format = child->property("textFormat");
        if (child->inherits("QQuickText") && child->isVisible() && format.isValid() &&
            format.toInt() != 0 && child->property("text").toString().contains(needle))
            found.append(child);
        found.append(formattedTextsShowing(child, needle));
    }
    return found;
}

} // namespace TestSupport
