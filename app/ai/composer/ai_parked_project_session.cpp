/*
 * Matches agent turns to projects by trimmed id and picks the root a turn works in. The ownership
 * rule sits in turnBelongsToProject, chatIdsForProject applies it to a list of turns, and
 * resolveProjectRoot is independent of both.
 */
#include "app/ai/composer/ai_parked_project_session.h"

#include "app/platform/cloud_workspace_helper.h"

namespace orvane {

bool AiParkedProjectSessionHelper::turnBelongsToProject(const std::optional<QString> &fallbackProjectId,
                                                        const QString &projectId,
                                                        const std::optional<QString> &turnProjectId)
{
    const QString project = projectId.trimmed();
    if (project.isEmpty())
        return false;
    const QString own = turnProjectId.value_or(QString()).trimmed();
    // The fallback counts only when the turn names no project: with fallback "a", turn id "b" and
    // project "a" the owner is "b", so the answer is false.
    const QString owner = own.isEmpty() ? fallbackProjectId.value_or(QString()).trimmed() : own;
    return owner == project;
}

QStringList AiParkedProjectSessionHelper::chatIdsForProject(
    const std::optional<QString> &fallbackProjectId, const QString &projectId,
    const QList<std::pair<QString, std::optional<QString>>> &turnProjectIds)
{
    QStringList chats;
    if (projectId.trimmed().isEmpty())
        return chats;
    for (const auto &[chatId, turnProjectId] : turnProjectIds) {
        if (turnBelongsToProject(fallbackProjectId, projectId, turnProjectId))
            chats.append(chatId);
    }
    return chats;
}

QString AiParkedProjectSessionHelper::resolveProjectRoot(const std::optional<QString> &explicitRoot,
                                                         const std::optional<QString> &currentRoot,
                                                         const std::optional<QString> &projectId)
{
    const QString given = explicitRoot.value_or(QString()).trimmed();
    if (!given.isEmpty())
        return given;
    const QString current = currentRoot.value_or(QString()).trimmed();
    // With no project id there is nothing to compare, so the current root is returned, even when
    // empty.
    if (!projectId)
        return current;
    // A current root with another id belongs to another project and must not be used for this
    // turn.
    if (!current.isEmpty() && CloudWorkspaceHelper::projectIdFromRoot(current) == *projectId)
        return current;
    return CloudWorkspaceHelper::virtualRoot(*projectId);
}

} // namespace orvane
