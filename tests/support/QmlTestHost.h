#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace TestSupport {

// Hosts one QML item in an offscreen window with the app's module on the import path,
// so C++ tests can load a view, click it, type into it and read its properties.
class QmlTestHost {
public:
    QmlTestHost();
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

    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton);
    void hover(QQuickItem *item);
    void typeText(const QString &text);
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

private:
    QQuickItem *attach(QObject *created, const QSize &size);
    QQuickItem *load(const QUrl &url, const QByteArray &text, const QSize &size,
                     const QVariantMap &properties);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_root;
    QString m_error;
};

// Items made by repeaters, loaders and list views are children in the item tree, not child
// objects: these search that tree below root (root itself not included), depth first.
QList<QQuickItem *> findAll(QQuickItem *root, const QString &objectName);
QQuickItem *findIn(QQuickItem *root, const QString &objectName);
// The visible text items below root showing needle in anything but plain text (markup in a
// title would be rendered, an image in it fetched).
QList<QQuickItem *> formattedTextsShowing(QQuickItem *root, const QString &needle);

} // namespace TestSupport
