/*
 * Turns the update manager's state into what the dialog displays, and button presses back into
 * manager calls. A state change, a new manager, a change of required mode or a language switch
 * leads to refresh, which rebuilds the whole presentation through present and announces it with
 * one signal. trigger goes the other way and leaves the presentation alone: the dialog follows
 * once the manager reports its next state.
 */
#include "UpdateDialogPresenter.h"

#include "core/Publish.h"
#include "shell/LanguageHandler.h"

namespace {

QString text(const char *english)
{
    // Decoded as UTF-8 because some of the literals hold a "…". The lookup runs on each call, so a
    // rebuilt presentation picks up the current language.
    return LanguageHandler::localized(QString::fromUtf8(english));
}

} // namespace

UpdateDialogPresenter::Presentation UpdateDialogPresenter::present(const UpdateUIState &state,
                                                                   bool isRequired)
{
    using Kind = UpdateUIState::Kind;
    // Starts out blank, so whatever a case leaves alone is an empty text, None or false and never
    // a leftover of the previous state.
    Presentation p;
    p.iconName = QStringLiteral("arrow.down.circle");
    switch (state.kind) {
    case Kind::Idle:
        // Outside required mode an idle state has nothing to say and keeps only the default icon.
        if (isRequired) {
            p.iconName = QStringLiteral("exclamationmark.triangle");
            p.title = text("Update Required");
            p.message = text("Please update your app to continue using it.");
            p.primaryLabel = text("Check for Updates…");
            p.primaryAction = Action::CheckForUpdates;
        }
        break;
    case Kind::Checking:
        p.title = text("Checking for Updates…");
        p.secondaryLabel = text("Cancel");
        p.secondaryAction = Action::CancelCheck;
        break;
    case Kind::UpdateFound:
        // The format is looked up first so a translation keeps its placeholder.
        p.title = text("Version %@ is available").replace(QStringLiteral("%@"), state.version);
        if (state.informationOnly)
            p.message = text("More information about this update is available online.");
        else if (state.alreadyDownloaded)
            p.message = text("Ready to install.");
        else
            p.message = text("Would you like to download it now?");
        // With information only there is nothing to install, so the primary label stays empty and
        // its action None.
        if (!state.informationOnly) {
            p.primaryLabel =
                state.alreadyDownloaded ? text("Install Update") : text("Download Update");
            p.primaryAction = Action::Install;
        }
        p.showsSkipRow = !isRequired;
        break;
    case Kind::Downloading:
        p.title = text("Downloading Update…");
        // An unknown or zero length gives no fraction to show and would make the division
        // meaningless. With 120 bytes expected, 30 received give 0.25, and 130 are held at 1.0.
        if (state.expectedLength && *state.expectedLength != 0) {
            p.progressKind = ProgressKind::Determinate;
            p.progressValue =
                qBound(0.0, double(state.bytesReceived) / double(*state.expectedLength), 1.0);
        } else {
            p.progressKind = ProgressKind::Indeterminate;
        }
        break;
    case Kind::Extracting:
        p.title = text("Preparing Update…");
        p.progressKind = ProgressKind::Determinate;
        p.progressValue = qBound(0.0, state.progress, 1.0);
        break;
    case Kind::ReadyToInstall:
        p.iconName = QStringLiteral("arrow.triangle.2.circlepath");
        p.title = text("Update ready to install. Relaunch now?");
        p.primaryLabel = text("Relaunch Now");
        p.primaryAction = Action::ConfirmInstallAndRelaunch;
        // Required mode offers no way to put the relaunch off.
        if (!isRequired) {
            p.secondaryLabel = text("Later");
            p.secondaryAction = Action::Dismiss;
        }
        break;
    case Kind::Installing:
        p.iconName = QStringLiteral("arrow.triangle.2.circlepath");
        p.title = text("Installing Update…");
        p.progressKind = ProgressKind::Indeterminate;
        break;
    case Kind::NotFound:
        // When an update is required, finding none does not mean the program is current, so the
        // text must not say so.
        if (isRequired) {
            p.iconName = QStringLiteral("exclamationmark.triangle");
            p.title = text("Update Not Yet Available");
            p.message = text("The required update hasn't been published yet. Please check back "
                             "soon.");
        } else {
            p.iconName = QStringLiteral("checkmark.circle");
            p.title = text("You're up to date!");
        }
        p.primaryLabel = text("OK");
        p.primaryAction = Action::Dismiss;
        break;
    case Kind::Error:
        p.iconName = QStringLiteral("exclamationmark.triangle");
        p.title = text("Update Check Failed");
        p.message = state.message;
        p.primaryLabel = text("OK");
        p.primaryAction = Action::Dismiss;
        break;
    }
    return p;
}

UpdateDialogPresenter::UpdateDialogPresenter(QObject *parent) : QObject(parent)
{
    // The stored texts are already translated, so a language switch has to rebuild them. Nothing
    // is built here: the presentation stays blank until the first refresh.
    connect(&LanguageHandler::shared(), &LanguageHandler::languageChanged, this,
            &UpdateDialogPresenter::refresh);
}

void UpdateDialogPresenter::setManager(AppUpdateManager *manager)
{
    if (m_manager == manager)
        return;
    // Without this the previous manager's state changes would go on refreshing the dialog. On the
    // first call the connection is still empty and disconnecting it does nothing.
    disconnect(m_connection);
    m_manager = manager;
    if (manager)
        m_connection = connect(manager, &AppUpdateManager::stateChanged, this,
                               &UpdateDialogPresenter::refresh);
    emit managerChanged();
    refresh();
}

void UpdateDialogPresenter::setIsRequired(bool required)
{
    if (!publish(m_isRequired, required, this, &UpdateDialogPresenter::isRequiredChanged))
        return;
    refresh();
}

void UpdateDialogPresenter::refresh()
{
    // With no manager, a default-constructed state stands in.
    m_current = present(m_manager ? m_manager->state() : UpdateUIState{}, m_isRequired);
    emit changed();
}

void UpdateDialogPresenter::trigger(Action action)
{
    // The pointer is also null once the manager has been destroyed, so a late press does nothing.
    if (!m_manager)
        return;
    switch (action) {
    case Action::None:
        return;
    case Action::Install:
        m_manager->userChoseInstall();
        return;
    case Action::Dismiss:
        m_manager->userChoseDismiss();
        return;
    // present gives this action to neither button; it only turns on showsSkipRow, and the caller
    // has to pass Skip itself.
    case Action::Skip:
        m_manager->userChoseSkip();
        return;
    case Action::ConfirmInstallAndRelaunch:
        m_manager->userConfirmedInstallAndRelaunch();
        return;
    case Action::CancelCheck:
        m_manager->userCancelledInProgressCheck();
        return;
    case Action::CheckForUpdates:
        m_manager->startUserInitiatedCheck();
        return;
    }
}
