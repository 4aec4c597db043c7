#pragma once

#include <QQmlComponent>
#include <QQuickItem>

// Items made from a component by C++, as children of an item, with values to set before the
// component completes them (their bindings then see those values at once).
class ItemFromComponent {
public:
    // Starts an item of `component` in the component's own context (else the parent's),
    // owned and shown by `parent`; the caller sets its values, then calls completeCreate() on
    // the component. Null (with a warning) when the component does not make an item.
    static QQuickItem *begin(QQmlComponent *component, QQuickItem *parent);
};
