#pragma once

#include <QObject>

#include <functional>

namespace TestSupport {

// What becomes of a shared object at the end of an application's life: the teardown tests
// check that it is deleted, and deleted while the application object still exists, since a
// network thread it keeps delivers events until then.
struct ApplicationTeardown {
    bool deleted = false;
    bool withApplication = false;

    // Makes an application object of its own, has `makeShared` make the object during its
    // life, then destroys the application. Call with no application object alive.
    static ApplicationTeardown of(const std::function<QObject *()> &makeShared);
};

} // namespace TestSupport
