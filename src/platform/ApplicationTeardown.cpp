#include "ApplicationTeardown.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

#include <utility>

namespace {

QList<QPointer<QObject>> &pending()
{
    static QList<QPointer<QObject>> objects;
    return objects;
}

void deletePending()
{
    const QList<QPointer<QObject>> objects = std::exchange(pending(), {});
    for (auto it = objects.crbegin(); it != objects.crend(); ++it)
        delete it->data();
}

} // namespace

void ApplicationTeardown::deleteBeforeApplicationEnds(QObject *object)
{
    // The application object runs its routines once and forgets them: one per list.
    if (pending().isEmpty())
        qAddPostRoutine(deletePending);
    pending().append(object);
}
