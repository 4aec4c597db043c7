#pragma once

#include "core/InputLimits.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The rules of the project name fields: the limit in user-perceived characters, the cut made
// on every edit (it keeps the leading characters and never trims), the counter and when a
// name may be confirmed.
class ProjectNaming : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int nameLimit READ nameLimit CONSTANT)

public:
    static constexpr int limit = InputLimits::nameCharacters;

    static ProjectNaming *create(QQmlEngine *, QJSEngine *);

    int nameLimit() const { return limit; }
    // The first 50 user-perceived characters of text.
    Q_INVOKABLE static QString limited(const QString &text);
    // "7/50": the count of user-perceived characters and the limit, in the interface language.
    Q_INVOKABLE static QString counterText(const QString &text);
    // True when text holds more than whitespace and line breaks.
    Q_INVOKABLE static bool canConfirm(const QString &text);
};
