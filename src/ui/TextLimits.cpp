/*
 * Counts and cuts text for QML in the units of Graphemes, through one instance that every engine
 * shares and none deletes.
 */
#include "TextLimits.h"

#include "core/Graphemes.h"

#include <QJSEngine>

TextLimits *TextLimits::create(QQmlEngine *, QJSEngine *)
{
    static TextLimits *instance = new TextLimits;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

int TextLimits::characterCount(const QString &text)
{
    return int(Graphemes::count(text));
}

QString TextLimits::prefix(const QString &text, int count)
{
    return Graphemes::left(text, count);
}
