#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The time ranges of the usage chart, in their order. QML reaches them as UsageRange.Hours5
// and so on.
namespace UsageRange {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    Hours5,
    Hours24,
    Days7,
    Days30
};
Q_ENUM_NS(Value)

QList<Value> allCases();
// "5 Hours", "24 Hours", "7 Days", "30 Days" (English; the views look them up).
QString title(Value range);
// 5, 24, 168 and 720.
int hours(Value range);

} // namespace UsageRange
