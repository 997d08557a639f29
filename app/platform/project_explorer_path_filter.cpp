/*
 * Decides whether a project path may be shown, through one ordered chain of checks that the public
 * tests share. The path is normalised first, and the first rule that applies settles the answer.
 */
#include "app/platform/project_explorer_path_filter.h"

#include "app/platform/project_disk_walk_helper.h"
#include "app/platform/skill_path_rules.h"

namespace orvane {

bool ProjectExplorerPathFilter::visible(const QString &path, const std::optional<QString> &content)
{
    QString p = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p.isEmpty())
        return false;
    if (SkillPathRules::isOrvaneLeakPath(p) || SkillPathRules::isConfidentialPath(p))
        return false;
    // These two return before the content check, so their text cannot hide them, but the leak and
    // confidential rules above still can.
    if (p == QLatin1String(".orvane") || p == QLatin1String(".orvane/brand-identity.json"))
        return true;
    if (p.startsWith(QLatin1String(".orvane/")))
        return false;
    if (content && SkillPathRules::isOrvaneLeakText(*content))
        return false;
    return true;
}

bool ProjectExplorerPathFilter::shouldShow(const QString &path)
{
    return visible(path, std::nullopt);
}

bool ProjectExplorerPathFilter::shouldExposeToUser(const std::optional<QString> &content, const QString &path)
{
    // The heavy-folder test sees the raw path and normalises slashes itself.
    return visible(path, content) && !ProjectDiskWalkHelper::isHeavyGeneratedPath(path);
}

} // namespace orvane
