/*
 * Drives the create and rename dialogs of the projects screen and passes the card actions on to
 * the shared ProjectViewModel. Dialog text and flags live here, while the project list, the
 * selection and the delete dialog live in that view model. The card actions take ids as text and,
 * for delete and rename, look the project up in the list first. A confirm method leaves its dialog
 * open on a blank name and otherwise hands the work on before it closes the dialog.
 */
#include "ProjectsScreenController.h"

#include "core/Publish.h"
#include "projectlist/ProjectViewModel.h"
#include "projects/ProjectGridLayout.h"
#include "shell/MainViewModel.h"
#include "store/ProjectDataService.h"

#include <QUuid>
#include <QVariantMap>

ProjectsScreenController::ProjectsScreenController(QObject *parent) : QObject(parent) {}

void ProjectsScreenController::setMainViewModel(MainViewModel *main)
{
    publish(m_main, main, this, &ProjectsScreenController::mainViewModelChanged);
}

MainViewModel &ProjectsScreenController::main() const
{
    // m_main is a QPointer, so it turns null when its object is destroyed, and the shared model
    // then takes over.
    return m_main ? *m_main : MainViewModel::shared();
}

ProjectViewModel &ProjectsScreenController::projects() const
{
    return ProjectViewModel::shared();
}

void ProjectsScreenController::setProjectForRename(const std::optional<Project> &project)
{
    // The signal goes out on every assignment, even when the same project is set again.
    m_projectForRename = project;
    emit projectForRenameChanged();
}

void ProjectsScreenController::setProjectRenameText(const QString &text)
{
    publish(m_projectRenameText, text, this, &ProjectsScreenController::projectRenameTextChanged);
}

void ProjectsScreenController::setShowProjectCreateDialog(bool show)
{
    publish(m_showProjectCreateDialog, show, this,
            &ProjectsScreenController::showProjectCreateDialogChanged);
}

void ProjectsScreenController::setProjectCreateName(const QString &name)
{
    publish(m_projectCreateName, name, this, &ProjectsScreenController::projectCreateNameChanged);
}

void ProjectsScreenController::appear()
{
    projects().loadProjects();
    // A chat started from a project's page and sent elsewhere must show when the page comes back.
    if (projects().selectedProject())
        projects().loadChatsForSelectedProject();
}

void ProjectsScreenController::newProject()
{
    setProjectCreateName(QString());
    setShowProjectCreateDialog(true);
}

void ProjectsScreenController::cancelCreate()
{
    setShowProjectCreateDialog(false);
}

void ProjectsScreenController::confirmCreate()
{
    // "  Trip  " becomes "Trip". A name of blanks alone returns before anything changes, so the
    // typed text stays as well.
    const QString name = m_projectCreateName.trimmed();
    if (name.isEmpty())
        return;
    // createProject() takes no argument, so the name has to be in place before the call.
    projects().setNewProjectName(name);
    projects().createProject();
    setShowProjectCreateDialog(false);
    setProjectCreateName(QString());
}

void ProjectsScreenController::openProject(const QString &projectID)
{
    projects().selectProject(projectID);
}

void ProjectsScreenController::requestDelete(const QString &projectID)
{
    // Text that is no valid UUID becomes the null id, and an id without a project ends the request
    // silently.
    const std::optional<Project> project = projects().project(QUuid(projectID));
    if (!project)
        return;
    // The project is set before the flag, so the dialog has its subject by the time it is told to
    // show.
    projects().setProjectToDelete(project);
    projects().setShowDeleteDialog(true);
}

void ProjectsScreenController::requestRename(const QString &projectID)
{
    const std::optional<Project> project = projects().project(QUuid(projectID));
    if (!project)
        return;
    setProjectForRename(project);
    // The field starts with the current name, as a copy: edits do not touch the project until
    // confirmRename().
    setProjectRenameText(project->name);
}

void ProjectsScreenController::cancelRename()
{
    setProjectForRename(std::nullopt);
}

void ProjectsScreenController::confirmRename()
{
    const QString name = m_projectRenameText.trimmed();
    if (name.isEmpty() || !m_projectForRename)
        return;
    ProjectDataService::shared().renameProject(m_projectForRename->id, name);
    // The rename goes to the store, so the list is read again to pick up the new name.
    projects().loadProjects();
    setProjectForRename(std::nullopt);
}

int ProjectsScreenController::columnCount(qreal width)
{
    return ProjectGridLayout::columnCount(width);
}

qreal ProjectsScreenController::columnWidth(qreal width)
{
    return ProjectGridLayout::columnWidth(width);
}

QVariant ProjectsScreenController::projectForRenameRow() const
{
    if (!m_projectForRename)
        return {};
    return QVariantMap{
        {QStringLiteral("id"), m_projectForRename->id.toString(QUuid::WithoutBraces)},
        {QStringLiteral("name"), m_projectForRename->name}};
}
