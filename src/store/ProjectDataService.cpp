/*
 * Keeps projects, and the link between a chat and its project, as rows in the shared store's
 * context, and hands lists to callers as plain Project and RecentChat values. Each read fetches
 * again and leaves out chats marked as archived; those marks come from the settings suite, not
 * from the store. Writes change rows in the context and then call save(), so a failed save leaves
 * the change pending and visible to later fetches. Writes that touch chats also pass each row to
 * ChatDataService's summaries through a ChatSummaries::Change. Main thread only, like the store.
 */
#include "ProjectDataService.h"

#include "CDChatSession.h"
#include "CDProject.h"
#include "ChatDataService.h"
#include "PersistenceController.h"
#include "UnreadableChatArchive.h"
#include "core/Clock.h"
#include "core/Graphemes.h"
#include "core/InputLimits.h"
#include "core/StoredJsonValues.h"
#include "platform/UserDefaults.h"

namespace {
constexpr qsizetype maxNameLength = InputLimits::nameCharacters;
const QString archivedChatIDsKey = QStringLiteral("archivedChatIDs");
} // namespace

ProjectDataService &ProjectDataService::shared()
{
    static ProjectDataService instance;
    return instance;
}

QString ProjectDataService::cleanedName(const QString &name)
{
    // Trimmed before the cut, so leading blanks do not use up the limit. A name of blanks alone
    // comes out empty and is not refused here.
    return Graphemes::left(name.trimmed(), maxNameLength);
}

QUuid ProjectDataService::createProject(const QString &name)
{
    PersistenceController &store = PersistenceController::shared();
    CDProject row = store.viewContext().insert<CDProject>();
    const QUuid id = QUuid::createUuid();
    row.setId(id);
    row.setName(cleanedName(name));
    row.setCreatedAt(Clock::system().now());
    store.save();
    // Returned whether or not the save succeeded: after a failure the row is still pending in the
    // context, so the id can be fetched and goes out with the next save.
    return id;
}

QList<Project> ProjectDataService::loadAllProjects() const
{
    const auto rows = PersistenceController::shared().viewContext().fetch<CDProject>(
        FetchRequest::all().newestFirst());
    QList<Project> projects;
    // The marks are read only for projects to count: a long list of them costs each reading.
    if (!rows || rows->isEmpty())
        return projects;
    const QSet<QUuid> archived = archivedChatIDs();
    projects.reserve(rows->size());
    for (const CDProject &row : *rows) {
        Project project;
        project.id = row.id();
        project.name = row.name();
        project.createdAt = row.createdAt();
        // The marks are read once, before the loop, and shared by all the counts; each count still
        // costs a fetch of its own.
        project.chatCount = countChats(project.id, archived);
        projects.append(project);
    }
    return projects;
}

int ProjectDataService::countChats(const QUuid &projectId, const QSet<QUuid> &archived) const
{
    const auto rows = PersistenceController::shared().viewContext().fetch<CDChatSession>(
        FetchRequest::projectIdEquals(projectId).deferringBinaryValues());
    // A failed fetch gives 0, the same answer as a project without chats.
    if (!rows)
        return 0;
    int count = 0;
    for (const CDChatSession &row : *rows) {
        // Tested row by row because the marks cover chats of every project: with 5 chats here, 2
        // of them archived, and 10 marks in all, the count is 3.
        if (!archived.contains(row.id()))
            ++count;
    }
    return count;
}

QList<RecentChat> ProjectDataService::loadChats(const QUuid &projectId) const
{
    const auto rows = PersistenceController::shared().viewContext().fetch<CDChatSession>(
        FetchRequest::projectIdEquals(projectId).newestFirst().deferringBinaryValues());
    QList<RecentChat> chats;
    if (!rows)
        return chats;
    const QSet<QUuid> archived = archivedChatIDs();
    for (const CDChatSession &row : *rows) {
        if (archived.contains(row.id()))
            continue;
        RecentChat chat;
        chat.id = row.id();
        chat.title = row.title();
        chat.createdAt = row.createdAt();
        chat.projectID = row.projectID();
        chats.append(chat);
    }
    return chats;
}

// An empty projectId takes the chat out of its project. An unknown chat changes nothing, and
// whether the project exists is not checked.
void ProjectDataService::setProject(const QUuid &chatId, const std::optional<QUuid> &projectId)
{
    PersistenceController &store = PersistenceController::shared();
    const auto rows = store.viewContext().fetch<CDChatSession>(
        FetchRequest::idEquals(chatId).deferringBinaryValues());
    if (!rows || rows->isEmpty())
        return;
    ChatSummaries::Change change(ChatDataService::shared().summaries(), store.viewContext());
    CDChatSession row = rows->first();
    row.setProjectID(projectId);
    // Comes after the setter, so the row handed over already carries its new project.
    change.put(row);
    store.save();
}

void ProjectDataService::assignChat(const QUuid &chatId, const QUuid &projectId)
{
    setProject(chatId, projectId);
}

void ProjectDataService::removeChatFromProject(const QUuid &chatId)
{
    setProject(chatId, std::nullopt);
}

void ProjectDataService::renameProject(const QUuid &id, const QString &name)
{
    auto row = fetchProject(id);
    if (!row)
        return;
    row->setName(cleanedName(name));
    PersistenceController::shared().save();
}

void ProjectDataService::deleteProject(const QUuid &id, bool deleteChats)
{
    PersistenceController &store = PersistenceController::shared();
    ObjectContext &context = store.viewContext();
    const auto chats =
        context.fetch<CDChatSession>(FetchRequest::projectIdEquals(id).deferringBinaryValues());
    QList<QUuid> deletedChats;
    if (chats) {
        ChatSummaries::Change change(ChatDataService::shared().summaries(), context);
        for (CDChatSession row : *chats) {
            if (deleteChats) {
                deletedChats.append(row.id());
                context.remove(row);
                change.remove(row.id());
            } else {
                // A kept chat loses its project id, so that it does not point to a project that is
                // gone.
                row.setProjectID(std::nullopt);
                change.put(row);
            }
        }
    }
    if (auto project = fetchProject(id))
        context.remove(*project);
    // One save covers the chats and the project together.
    if (!store.save())
        return; // the kept bytes of its chats stay until the deletion is really written
    // Empty when the chats were kept, so nothing is discarded then.
    for (const QUuid &chatId : std::as_const(deletedChats))
        UnreadableChatArchive::discard(chatId);
}

std::optional<CDProject> ProjectDataService::fetchProject(const QUuid &id) const
{
    const auto rows =
        PersistenceController::shared().viewContext().fetch<CDProject>(FetchRequest::idEquals(id));
    if (!rows || rows->isEmpty())
        return std::nullopt;
    return rows->first();
}

QSet<QUuid> ProjectDataService::archivedChatIDs() const
{
    QSet<QUuid> ids;
    UserDefaults *suite = UserDefaults::settingsSuiteIfAvailable();
    if (!suite)
        return ids;
    const QVariant value = suite->value(archivedChatIDsKey);
    QStringList texts;
    if (value.typeId() == QMetaType::QStringList) {
        texts = value.toStringList();
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &entry : value.toList()) {
            // One entry of another type voids the whole list: ids is still empty here, so no chat
            // counts as archived.
            if (entry.typeId() != QMetaType::QString)
                return ids; // not a list of texts
            texts.append(entry.toString());
        }
    } else {
        return ids;
    }
    for (const QString &text : std::as_const(texts)) {
        // A text that is no UUID is skipped on its own, and the other marks still hold.
        if (const auto id = StoredJsonValues::uuidFromText(text))
            ids.insert(*id);
    }
    return ids;
}
