/*
 * Derives a move dialog's offered projects and field text from the project list, the chat's own
 * project and the selection. Nothing derived is stored: both getters compute from the inputs on
 * each read, and choiceChanged tells QML to read them again.
 */
#include "ProjectMoveChoice.h"

#include "core/Publish.h"
#include "shell/LanguageHandler.h"

#include <QUuid>
#include <QVariantMap>

namespace {

// Ids compare as UUIDs, so the spelling of the text does not matter.
bool sameID(const QString &a, const QString &b)
{
    // Two empty texts would both parse to the null UUID and match, so empty ids are ruled out
    // first.
    return !a.isEmpty() && !b.isEmpty() && QUuid(a) == QUuid(b);
}

} // namespace

ProjectMoveChoice::ProjectMoveChoice(QObject *parent) : QObject(parent) {}

void ProjectMoveChoice::setProjects(const QVariantList &projects)
{
    m_projects = projects;
    // The list is not compared with the old one; setting it always signals.
    emit projectsChanged();
    emit choiceChanged();
}

void ProjectMoveChoice::setCurrentProjectID(const QString &id)
{
    // The derived properties are announced only when publish returns true.
    if (!publish(m_currentProjectID, id, this, &ProjectMoveChoice::currentProjectIDChanged))
        return;
    emit choiceChanged();
}

void ProjectMoveChoice::setSelectedProjectID(const QString &id)
{
    if (!publish(m_selectedProjectID, id, this, &ProjectMoveChoice::selectedProjectIDChanged))
        return;
    emit choiceChanged();
}

void ProjectMoveChoice::setNamesEmptyOffer(bool names)
{
    if (!publish(m_namesEmptyOffer, names, this, &ProjectMoveChoice::namesEmptyOfferChanged))
        return;
    emit choiceChanged();
}

QVariantList ProjectMoveChoice::availableProjects() const
{
    QVariantList list;
    for (const QVariant &entry : m_projects) {
        if (!sameID(entry.toMap().value(QStringLiteral("id")).toString(), m_currentProjectID))
            list.append(entry);
    }
    return list;
}

QString ProjectMoveChoice::selectedProjectName() const
{
    const QVariantList offered = availableProjects();
    for (const QVariant &entry : offered) {
        const QVariantMap project = entry.toMap();
        // Searches the offered projects only, so selecting the chat's own project still shows a
        // placeholder.
        if (sameID(project.value(QStringLiteral("id")).toString(), m_selectedProjectID))
            return project.value(QStringLiteral("name")).toString();
    }
    if (offered.isEmpty() && m_namesEmptyOffer)
        return LanguageHandler::localized(QStringLiteral("No projects available"));
    return LanguageHandler::localized(QStringLiteral("Select a project..."));
}
