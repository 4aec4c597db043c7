#pragma once

#include <QList>

namespace TestSupport {

// One member of each item, in order; of a QString member, a QStringList to compare at once.
template <class Item, class Field, class Items>
QList<Field> fieldOfEach(const Items &items, Field Item::*field)
{
    QList<Field> out;
    for (const Item &item : items)
        out << item.*field;
    return out;
}

} // namespace TestSupport
