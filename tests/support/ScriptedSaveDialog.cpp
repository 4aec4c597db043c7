/*
 * Answers a save prompt from preset fields instead of asking a user, recording each request even
 * when it then cancels.
 */
#include "ScriptedSaveDialog.h"

namespace TestSupport {

std::optional<QString> ScriptedSaveDialog::chooseSaveLocation(const QString &suggestedFileName,
                                                              const QStringList &allowedExtensions)
{
    suggestedNames.append(suggestedFileName);
    extensions.append(allowedExtensions);
    if (cancel)
        return std::nullopt;
    if (answer)
        return answer;
    // Used only without cancel or answer: folder "/tmp" and suggestion "a.txt" give "/tmp/a.txt".
    if (!folder.isEmpty())
        return folder + QLatin1Char('/') + suggestedFileName;
    return std::nullopt;
}

} // namespace TestSupport
