#pragma once

#include "platform/SaveDialogService.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace TestSupport {

// A save dialog that answers as the test says and records every question. With no answer and
// a folder, it picks the suggested name inside that folder; with neither, or when told to
// cancel, it cancels.
class ScriptedSaveDialog : public SaveDialogService {
public:
    std::optional<QString> answer;
    QString folder;
    bool cancel = false;

    // What each question offered, in order.
    QStringList suggestedNames;
    QList<QStringList> extensions;

    int asked() const { return int(suggestedNames.size()); }

    std::optional<QString> chooseSaveLocation(const QString &suggestedFileName,
                                              const QStringList &allowedExtensions) override;
};

} // namespace TestSupport
