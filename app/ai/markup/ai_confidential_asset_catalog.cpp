/*
 * Tests whether a path leads into private skill material: it is put into forward-slash form,
 * screened cheaply, then matched against two patterns, either of which is enough.
 */
#include "app/ai/markup/ai_confidential_asset_catalog.h"

#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ai_text_pattern.h"

namespace orvane {

namespace {

// Each form has to begin at the start of the path or after a slash: "src/assets/skills/a.md"
// matches, "myassets/skills" does not.
const AiTextPattern &confidentialSkillLocationPattern()
{
    static const AiTextPattern pattern(
        QStringLiteral("(?:^|[/\\\\])(?:assets[/\\\\]skills|Documents[/\\\\]Skills|_orvane[/\\\\]skills|"
                       "\\.cursor[/\\\\]skills[/\\\\]orvane|orvane[-_]?skills(?:[/\\\\.]|$)|orvane_skill(?:[/\\\\]|$))"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

// The folder name must be followed by a slash or the end, so ".cursor/skills/web-skill" matches
// and ".cursor/skills/web-skills" does not.
const AiTextPattern &confidentialLeakedSkillFolderPattern()
{
    static const AiTextPattern pattern(
        QStringLiteral("(?:^|[/\\\\])\\.cursor[/\\\\]skills[/\\\\](?:orvane|cinematic[-_].+|product[-_]?scroll.*|"
                       "web[_-]?skill|ux[_-]?ui.*|design[_-]?skill|flutter[_-]?(?:app|game(?:_3d)?)?[_-]?skill|"
                       "threejs[_-]?skill)(?:[/\\\\]|$)"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

} // namespace

bool AiConfidentialAssetCatalog::isConfidentialPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    p = p.trimmed();
    // Every form names a skill; paths are checked by the hundred per reply.
    if (p.isEmpty() || !AiTextFind::containsIgnoringCase(p, QLatin1String("skill")))
        return false;
    return confidentialSkillLocationPattern().isMatch(p) || confidentialLeakedSkillFolderPattern().isMatch(p);
}

} // namespace orvane
