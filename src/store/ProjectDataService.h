#pragma once

#include "core/Project.h"
#include "core/RecentChat.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

class CDProject;

// Creates, lists, renames and deletes projects (CDProject rows) and moves chats into and out
// of them (the projectID of their CDChatSession rows). Chats marked archived in the settings
// suite ("archivedChatIDs") are left out of a project's count and list. Stateless; main
// thread only; reports no errors.
class ProjectDataService {
public:
    static ProjectDataService &shared();

    // Stores a project with a new id, the name trimmed and cut to 50 characters, and the
    // current time; returns the id, also when the save failed. Empty names are not refused.
    QUuid createProject(const QString &name);
    // Every project, newest first, each with its number of chats that are not archived.
    QList<Project> loadAllProjects() const;
    // The project's chats that are not archived, newest first, without their conversations.
    QList<RecentChat> loadChats(const QUuid &projectId) const;
    // Links the chat to the project (not checked to exist); nothing for an unknown chat.
    void assignChat(const QUuid &chatId, const QUuid &projectId);
    // Takes the chat out of its project; nothing for an unknown chat.
    void removeChatFromProject(const QUuid &chatId);
    // Sets the name trimmed and cut to 50 characters; nothing for an unknown project.
    void renameProject(const QUuid &id, const QString &name);
    // Deletes the project and either its chats (archived ones included) or only their link
    // to it, with one save.
    void deleteProject(const QUuid &id, bool deleteChats);

    // Trimmed of whitespace and newlines at both ends, then cut to 50 user-perceived
    // characters.
    static QString cleanedName(const QString &name);

private:
    QSet<QUuid> archivedChatIDs() const;
    int countChats(const QUuid &projectId, const QSet<QUuid> &archived) const;
    std::optional<CDProject> fetchProject(const QUuid &id) const;
    void setProject(const QUuid &chatId, const std::optional<QUuid> &projectId);
};
