#pragma once

#include <QSet>
#include <QString>
#include <QUuid>

class ChatLists;
class UserDefaults;

// Writes the pinned and archived marks for the bulk actions, whose outcome the user is told:
// the marks are stored and waited for until they are in the file. When they cannot be
// written, the settings and the lists keep the marks they had. Main thread only.
class ChatFlagsWriter {
public:
    // False (with the reason) when the marks could not be written: then nothing changed.
    // Without a settings suite the marks change for this run only, as all marks do then.
    static bool write(ChatLists &lists, UserDefaults *suite, const QSet<QUuid> &pinned,
                      const QSet<QUuid> &archived, QString *reason);
};
