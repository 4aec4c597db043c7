#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Length limits of typed names as the user sees them: in user-perceived characters.
class TextLimits : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static TextLimits *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE static int characterCount(const QString &text);
    // The first count characters of text (all of it when shorter).
    Q_INVOKABLE static QString prefix(const QString &text, int count);
};
