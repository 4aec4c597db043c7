#pragma once

#include "UpdateError.h"

#include <QString>

// The append-only diary of update activity: "update-log.txt" in the folder "Mirelo" of the
// user's data folder. Entries are "[yyyy-MM-dd HH:mm:ss.zzz] message\n" in local time.
// Nothing here ever reports a failure: a log that cannot be written is simply not written.
namespace UpdateLogger {

// Appends one entry, creating folder and file when needed.
void log(const QString &message);
// The message followed by " -- domain=… code=… description=… userInfo=…".
void log(const QString &message, const UpdateError &error);

QString filePath();
// The error suffix, for tests and for the line above.
QString errorSuffix(const UpdateError &error);

} // namespace UpdateLogger
