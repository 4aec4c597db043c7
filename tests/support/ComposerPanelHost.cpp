/*
 * Wraps the composer panel in a generated QML item and hands it the caller's objects through that
 * item's properties.
 */
#include "ComposerPanelHost.h"

#include "composer/ComposerController.h"

namespace TestSupport {

QQuickItem *ComposerPanelHost::loadPanel(QObject *viewModel, QObject *networkChecker,
                                         QObject *mainViewModel, const QString &placement,
                                         const QSize &size, const QString &siblings)
{
    // The panel reads the three objects from its parent, where they are set as properties, because
    // QML text cannot carry pointers. Both texts go in with one arg() call, so a "%2" inside
    // placement is not taken for the siblings' place.
    const QString qml =
        QStringLiteral("import QtQuick\nimport Lanternfox\n"
                       "Item { property var vm; property var net; property var main\n"
                       "  ComposerPanel { objectName: 'panel'; %1;"
                       " viewModel: parent.vm; networkChecker: parent.net;"
                       " mainViewModel: parent.main }\n%2\n}\n")
            .arg(placement, siblings);
    return loadText(qml, size,
                    {{QStringLiteral("vm"), QVariant::fromValue(viewModel)},
                     {QStringLiteral("net"), QVariant::fromValue(networkChecker)},
                     {QStringLiteral("main"), QVariant::fromValue(mainViewModel)}});
}

ComposerController *ComposerPanelHost::controller() const
{
    QQuickItem *item = panel();
    // Null when the panel is not found or its property holds no ComposerController.
    return item ? item->property("controller").value<ComposerController *>() : nullptr;
}

} // namespace TestSupport
