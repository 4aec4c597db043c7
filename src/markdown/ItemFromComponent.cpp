/*
 * Begins an object from a component and parents it, leaving its creation open for the caller, or
 * cleans up and returns null.
 */
#include "ItemFromComponent.h"

#include "MarkdownLogging.h"

#include <QQmlContext>
#include <QQmlEngine>

QQuickItem *ItemFromComponent::begin(QQmlComponent *component, QQuickItem *parent)
{
    if (!component || !component->isReady())
        return nullptr;
    QQmlContext *context = component->creationContext();
    if (!context)
        context = qmlContext(parent);
    QObject *object = component->beginCreate(context);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        // beginCreate() made something other than an item, so its creation is finished before it
        // goes.
        if (object) {
            component->completeCreate();
            delete object;
        }
        qCWarning(lcMarkdown).noquote() << component->errorString();
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(parent);
    item->setParentItem(parent);
    return item;
}
