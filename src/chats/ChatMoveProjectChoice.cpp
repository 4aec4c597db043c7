/*
 * Works out the project picker's entries, its label and whether the move can be confirmed from
 * four stored values. Each setter stores its value and emits the one signal all properties share;
 * the derived answers are computed at each reading, so there is no cached result to keep in step.
 * The label and the confirm check both build on availableProjects.
 */
#include "ChatMoveProjectChoice.h"

#include "shell/LanguageHandler.h"

#include <QVariantMap>

namespace {

QString text(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

} // namespace

ChatMoveProjectChoice::ChatMoveProjectChoice(QObject *parent) : QObject(parent) {}

void ChatMoveProjectChoice::setProjects(const QVariantList &projects)
{
    m_projects = projects;
    emit changed();
}

void ChatMoveProjectChoice::setCurrentProjectID(const QString &id)
{
    m_currentProjectID = id;
    emit changed();
}

void ChatMoveProjectChoice::setCurrentProjectName(const QVariant &name)
{
    m_currentProjectName = name;
    emit changed();
}

void ChatMoveProjectChoice::setSelectedProjectID(const QVariant &id)
{
    m_selectedProjectID = id;
    emit changed();
}

QVariantList ChatMoveProjectChoice::availableProjects() const
{
    QVariantList available;
    for (const QVariant &project : m_projects) {
        const QString id = project.toMap().value(QStringLiteral("id")).toString();
        // Without a current project nothing is filtered out. Ids are compared ignoring case, so
        // the same id written in another case still matches.
        if (m_currentProjectID.isEmpty() ||
            id.compare(m_currentProjectID, Qt::CaseInsensitive) != 0)
            available.append(project);
    }
    return available;
}

QString ChatMoveProjectChoice::selectedProjectName() const
{
    const QVariantList available = availableProjects();
    const QString selected = text(m_selectedProjectID);
    if (!selected.isEmpty()) {
        for (const QVariant &project : available) {
            const QVariantMap map = project.toMap();
            if (map.value(QStringLiteral("id")).toString().compare(selected, Qt::CaseInsensitive) ==
                0)
                return map.value(QStringLiteral("name")).toString();
        }
    }
    // Reached when nothing is selected or the selection is not among the available projects, such
    // as the chat's own. An empty but non-null name still counts here and gives an empty label.
    if (m_currentProjectName.isValid() && !m_currentProjectName.isNull())
        return text(m_currentProjectName);
    return available.isEmpty() ? LanguageHandler::localized(QStringLiteral("No projects available"))
                               : LanguageHandler::localized(QStringLiteral("Select a project..."));
}

bool ChatMoveProjectChoice::canConfirm() const
{
    return !text(m_selectedProjectID).isEmpty() && !availableProjects().isEmpty();
}
