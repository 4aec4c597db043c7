#pragma once

#include <type_traits>

// Sets a published value and, when it changed, sends the object's change signal (one without
// arguments). Returns whether it changed, for setters that do more on a change.
template <class T, class Obj, class Sig>
bool publish(T &field, const std::type_identity_t<T> &value, Obj *obj, Sig signal)
{
    if (field == value)
        return false;
    field = value;
    (obj->*signal)();
    return true;
}
