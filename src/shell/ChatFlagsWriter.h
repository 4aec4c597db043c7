#pragma once

#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>

class ChatLists;
class QObject;
class UserDefaults;

// Writes the pinned and archived marks for the bulk actions, whose outcome the user is told.
// The marks go to the settings at once and the lists take them once they are in the file;
// when they cannot be written, the settings get their old marks back and the lists keep
// theirs. The main thread never waits for the file. Main thread only.
class ChatFlagsWriter {
public:
    // Called on the main thread with an empty reason once the lists hold the marks, or with
    // why nothing changed; never when context is gone by then.
    using Done = std::function<void(const QString &failure)>;

    // Why nothing changed, in the user's words (English; shown localized): the file is named in
    // the log only.
    static inline const QString failureText =
        QStringLiteral("The settings could not be saved: the disk may be full or read-only.");

    // Without a settings suite the marks change for this run only, as all marks do then.
    static void write(ChatLists &lists, UserDefaults *suite, const QSet<QUuid> &pinned,
                      const QSet<QUuid> &archived, QObject *context, Done done);
};
