#include "SaveFailureAlerts.h"

#include "platform/UserDefaults.h"
#include "shell/ChatFlagsWriter.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/PersistenceController.h"

#include <QPointer>

namespace {
const QString saveFailedTitle = QStringLiteral("Couldn't Save");
const QString recoveredTitle = QStringLiteral("Chats Recovered");

// A failed save while another is told joins that alert: one alert says both.
void tellSaveFailure(MainViewModel &main, const QString &message)
{
    if (!main.showAlert() || main.alertTitle() != saveFailedTitle) {
        main.showAlert(saveFailedTitle, message);
        return;
    }
    if (!main.alertMsg().contains(message))
        main.setAlertMsg(main.alertMsg() + QStringLiteral("\n\n") + message);
}
} // namespace

void SaveFailureAlerts::presentStoreFailures(MainViewModel &state)
{
    QPointer<MainViewModel> main(&state);
    PersistenceController::setSaveFailurePresenter([main](const QString &reason) {
        if (!main)
            return;
        tellSaveFailure(
            *main,
            LanguageHandler::localized(
                QStringLiteral(
                    "Your changes could not be saved (%1). They are kept and saved again with the next change and when you quit."))
                .arg(reason));
    });
    PersistenceController::setRecoveryPresenter([main](int chats, int lost,
                                                       const QString &damagedPath) {
        if (!main)
            return;
        const QString message =
            lost == 0
                ? LanguageHandler::localized(
                      QStringLiteral(
                          "The chat store was damaged. %1 chats were recovered into a fresh store; the damaged copy was kept at %2."))
                      .arg(chats)
                      .arg(damagedPath)
                : LanguageHandler::localized(
                      QStringLiteral(
                          "The chat store was damaged. %1 chats were recovered into a fresh store; up to %2 could not be read. The damaged copy was kept at %3."))
                      .arg(chats)
                      .arg(lost)
                      .arg(damagedPath);
        main->showAlert(recoveredTitle, message);
    });
}

void SaveFailureAlerts::watchSettingsWrites(UserDefaults &defaults, MainViewModel &state)
{
    QPointer<UserDefaults> domain(&defaults);
    QObject::connect(
        &defaults, &UserDefaults::writeFailed, &state, [domain, main = &state](const QString &) {
            if (!domain)
                return;
            // Once the writes asked for so far have ended: an action that wrote them (the
            // bulk marks) tells its own failure by then, and that alert is not covered by
            // this one.
            domain->whenWritten(main, [main](bool) {
                if (main->showAlert() && main->alertMsg().contains(LanguageHandler::localized(
                                             ChatFlagsWriter::failureText)))
                    return;
                // The same words for every settings file, so that two failing files are told
                // once; the file is named in the log.
                tellSaveFailure(
                    *main,
                    LanguageHandler::localized(QStringLiteral(
                        "Your settings could not be saved. They apply until you quit and are saved again with the next change.")));
            });
        });
}
