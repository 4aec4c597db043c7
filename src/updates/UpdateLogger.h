#pragma once

#include <QString>

// The append-only diary of update activity: "update-log.txt" in the folder "Mirelo" of the
// user's data folder. Entries are "[yyyy-MM-dd HH:mm:ss.zzz] message\n" in local time.
namespace UpdateLogger {

// Appends one entry, creating folder and file when needed; failures are ignored.
void log(const QString &message);

QString filePath();

} // namespace UpdateLogger
