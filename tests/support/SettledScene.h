#pragma once

#include <QObject>
#include <QString>

class QQuickItem;

namespace TestSupport {

// For QML test cases, as the singleton SettledScene of the import LanternfoxTest: waits, as
// QmlTestHost's pointer and key helpers do, until the scene of an item's window has settled
// (nothing awaits its polish or waits to be built, no local image still loads), so that a
// point is read where the item lies. A test case calls it before it moves, clicks or types:
//     compare(SettledScene.waitFor(testCase), "")
class SettledScene : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Empty once settled; what is still unsettled otherwise, after a wait far longer than a
    // settling scene takes on a busy machine.
    Q_INVOKABLE QString waitFor(QQuickItem *item) const;
};

} // namespace TestSupport
