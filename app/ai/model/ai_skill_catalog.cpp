/*
 * Resolves the project type id through ProjectType::fromId on each call and returns the matching
 * field, keeping no table of its own.
 */
#include "app/ai/model/ai_skill_catalog.h"

#include "app/platform/project_type.h"

namespace orvane {

QString AiSkillCatalog::primarySkillIdForProject(const QString &projectTypeId)
{
    return ProjectType::fromId(projectTypeId).primarySkillId;
}

QStringList AiSkillCatalog::defaultAddonSkillIdsForProject(const QString &projectTypeId)
{
    return ProjectType::fromId(projectTypeId).defaultAddonSkillIds;
}

} // namespace orvane
