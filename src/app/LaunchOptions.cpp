/*
 * Turns the command line and two environment variables into options, and those into the message
 * for an instance already running.
 */
#include "LaunchOptions.h"

#include "app/SingleInstanceChannel.h"
#include "platform/AppConstants.h"

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    LaunchOptions options;
    options.quitAfterStartup = qEnvironmentVariableIntValue("LANTERNFOX_QUIT_AFTER_STARTUP") == 1;
    options.reportFrames = qEnvironmentVariableIntValue("LANTERNFOX_REPORT_FRAMES") == 1;
    const QString scheme = QString::fromLatin1(AppConstants::urlScheme) + QLatin1Char(':');
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == quitAfterStartupFlag)
            options.quitAfterStartup = true;
        else if (options.url.isEmpty() && argument.startsWith(scheme, Qt::CaseInsensitive))
            options.url = argument;
    }
    return options;
}

QByteArray LaunchOptions::instanceMessage() const
{
    const QByteArray link = url.toUtf8();
    // A link that is turned down still wakes the running instance, as a plain reopen.
    return SingleInstanceChannel::isAcceptable(link) ? link : SingleInstanceChannel::reopenMessage;
}
