/*
 * Appends timestamped lines to a text file in the user's data folder. The overload that takes an
 * error flattens it into text with errorSuffix and hands the result to the plain one, so both
 * write the same way.
 */
#include "UpdateLogger.h"

#include "core/Clock.h"
#include "platform/AppConstants.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace UpdateLogger {

QString filePath()
{
    // Worked out on the first call and kept for the life of the process.
    static const QString path = [] {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QLatin1Char('/') + QString::fromLatin1(AppConstants::displayName);
        QDir().mkpath(folder);
        return folder + QStringLiteral("/update-log.txt");
    }();
    return path;
}

void log(const QString &message)
{
    const QString line = QLatin1Char('[') +
                         Clock::system().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                         QStringLiteral("] ") + message + QLatin1Char('\n');
    const QString path = filePath();
    // The folder may have been removed since the path was made.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Opened anew for each message; if that fails, the message is dropped and the caller is not
    // told.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8());
}

QString errorSuffix(const UpdateError &error)
{
    // Compact JSON adds no line breaks of its own; an empty map becomes {}, as in "code=7
    // description=Timed out userInfo={}".
    const QByteArray info =
        QJsonDocument(QJsonObject::fromVariantMap(error.userInfo)).toJson(QJsonDocument::Compact);
    return QStringLiteral(" -- domain=") + error.domain + QStringLiteral(" code=") +
           QString::number(error.code) + QStringLiteral(" description=") + error.description +
           QStringLiteral(" userInfo=") + QString::fromUtf8(info);
}

void log(const QString &message, const UpdateError &error)
{
    log(message + errorSuffix(error));
}

} // namespace UpdateLogger
