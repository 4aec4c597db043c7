/*
 * Applies the project name rules for QML, counting and cutting by grapheme.
 */
#include "ProjectNaming.h"

#include "core/Graphemes.h"
#include "shell/LanguageHandler.h"

#include <QJSEngine>

ProjectNaming *ProjectNaming::create(QQmlEngine *, QJSEngine *)
{
    static ProjectNaming *instance = new ProjectNaming;
    // create returns the same static object each time, so the QML engine must not take ownership
    // and delete it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QString ProjectNaming::limited(const QString &text)
{
    return Graphemes::left(text, limit);
}

QString ProjectNaming::counterText(const QString &text)
{
    QString format = LanguageHandler::localized(QStringLiteral("%lld/%lld"));
    const qsizetype first = format.indexOf(QLatin1String("%lld"));
    // The first placeholder takes the count and what remains takes the limit: "%lld/%lld" becomes
    // "7/%lld", then "7/50".
    if (first >= 0)
        format.replace(first, 4, QString::number(Graphemes::count(text)));
    return format.replace(QLatin1String("%lld"), QString::number(limit));
}

bool ProjectNaming::canConfirm(const QString &text)
{
    return !text.trimmed().isEmpty();
}
