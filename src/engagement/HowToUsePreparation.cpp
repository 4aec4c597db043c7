/*
 * Holds one process-wide flag that C++ sets and QML watches. Both sides reach the same object, C++
 * through shared() and the QML engine through create().
 */
#include "HowToUsePreparation.h"

#include "core/Publish.h"

#include <QCoreApplication>
#include <QJSEngine>

HowToUsePreparation &HowToUsePreparation::shared()
{
    static HowToUsePreparation *instance = [] {
        auto *preparation = new HowToUsePreparation;
        // The first call may come from another thread; the object must live on the application's
        // thread.
        if (auto *app = QCoreApplication::instance())
            preparation->moveToThread(app->thread());
        return preparation;
    }();
    return *instance;
}

HowToUsePreparation *HowToUsePreparation::create(QQmlEngine *, QJSEngine *)
{
    HowToUsePreparation *preparation = &shared();
    // Without this the engine would take ownership and delete the static instance when it ends.
    QJSEngine::setObjectOwnership(preparation, QJSEngine::CppOwnership);
    return preparation;
}

void HowToUsePreparation::setViewBuiltAhead(bool ahead)
{
    publish(m_viewBuiltAhead, ahead, this, &HowToUsePreparation::viewBuiltAheadChanged);
}
