/*
 * Decides whether paths and texts carry private skill content by asking the tests in one
 * process-wide Rules object. Where a test is empty, leak paths fall back to fixed rules and the
 * other two questions answer false.
 */
#include "app/platform/skill_path_rules.h"

namespace orvane {

namespace {

SkillPathRules::Rules &installed()
{
    // No lock guards this object, so install() must not overlap with queries on other threads.
    static SkillPathRules::Rules rules;
    return rules;
}

} // namespace

bool SkillPathRules::builtInLeakPath(const QString &path)
{
    const QString p = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    if (p.isEmpty())
        return false;
    const QString lower = p.toLower();
    if (lower == QLatin1String(".cursor/agents.md"))
        return true;
    if (lower.startsWith(QLatin1String(".cursor/rules/")) && lower.contains(QLatin1String("orvane")))
        return true;
    // Case counts here, unlike in the .cursor tests above. The slash keeps "assets/skills-old"
    // out, while "assets\skills\a.md" matches after the replacement.
    return p == QLatin1String("assets/skills") || p.startsWith(QLatin1String("assets/skills/"));
}

bool SkillPathRules::isOrvaneLeakPath(const QString &path)
{
    const auto &test = installed().leakPath;
    return test ? test(path) : builtInLeakPath(path);
}

bool SkillPathRules::isConfidentialPath(const QString &path)
{
    const auto &test = installed().confidentialPath;
    return test ? test(path) : false;
}

bool SkillPathRules::isOrvaneLeakText(const QString &text)
{
    const auto &test = installed().leakText;
    return test ? test(text) : false;
}

SkillPathRules::Rules SkillPathRules::install(Rules rules)
{
    // Handing the returned rules back to install() restores the earlier state.
    Rules previous = installed();
    installed() = std::move(rules);
    return previous;
}

const SkillPathRules::Rules &SkillPathRules::installedRules() { return installed(); }

} // namespace orvane
