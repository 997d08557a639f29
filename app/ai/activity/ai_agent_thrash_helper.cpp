/*
 * Turns the command lines of one shell call into a single class name, then judges from per-class
 * counts whether a turn keeps repeating itself. classifyShellCommands trims, lowercases and joins
 * the lines, then tests the text against a shared set of patterns in a fixed order, where the
 * first match wins. The class name it returns is the key under which isThrashingShellClass looks
 * up its count. The counts are passed in; the patterns are the only state kept here.
 */
#include "app/ai/activity/ai_agent_thrash_helper.h"

#include "app/ai/model/ai_text_pattern.h"

#include <array>

namespace orvane {
namespace {

struct ThrashPatterns {
    AiTextPattern webCheck{QStringLiteral("\\bweb check\\b")};
    AiTextPattern dartAnalyze{QStringLiteral("\\bdart analyze\\b|\\bflutter analyze\\b")};
    AiTextPattern npmInstall{QStringLiteral(
        "\\bnpm\\s+(?:ci|install)\\b|\\bpnpm\\s+install\\b|\\bbun\\s+install\\b|\\byarn\\s+install\\b")};
    AiTextPattern npmBuild{QStringLiteral("\\bnpm run\\s+build\\b|\\bnext build\\b")};
    AiTextPattern npmDev{QStringLiteral("\\bnpm run\\s+dev\\b|\\bnext dev\\b")};
    // Global npm work lands here only when the install pattern has not matched first: "npm i -g x"
    // is env_repair, while "npm install -g x" is npm_install.
    AiTextPattern envRepair{QStringLiteral(
        "\\b(?:brew\\s+(?:install|upgrade|reinstall|link)|nvm\\s+(?:install|use|alias)"
        "|corepack\\s+(?:enable|prepare)|apt(?:-get)?\\s+(?:install|update|upgrade)|xcode-select|softwareupdate"
        "|npm\\s+(?:i(?:nstall)?\\s+)?(?:-g|--global)|kill(?:all)?\\s+(?:-9\\s+)?(?:node|next|flutter|dart)\\b"
        "|lsof\\s+-t?i[: ])")};
    AiTextPattern buildTool{QStringLiteral(
        "\\b(?:flutter\\s+(?:build|test)|dart\\s+(?:compile|run\\s+build_runner)|tsc\\b|vite\\s+(?:build|dev)?"
        "|webpack|esbuild|rollup|turbopack|eslint|prettier\\s+--check|stylelint"
        "|deno\\s+(?:check|lint|compile|task)|bun\\s+(?:build|test))")};
    AiTextPattern npx{QStringLiteral("\\bnpx\\b")};
    AiTextPattern npmScript{QStringLiteral("\\bnpm run\\b|\\byarn\\b|\\bbun\\s+(?:run|x)\\b|\\bpnpm\\b")};
    // A single pipe is not a separator, so "cat a | grep b" stays one part and is judged by its
    // first command.
    AiTextPattern partSplit{QStringLiteral("\\s*(?:&&|\\|\\||;|\\n)\\s*")};
    // Anchored at the start because it is applied to one part at a time. The closing word boundary
    // keeps "ls" from matching "lsof", and git counts only with the listed subcommands, so "git
    // commit" does not match.
    AiTextPattern exploreCommand{QStringLiteral(
        "^(?:sudo\\s+)?(?:ls|ll|dir|tree|pwd|which|type|file|stat|du|df|find|fd|locate|rg|grep|egrep|fgrep|ag|ack"
        "|cat|head|tail|less|more|wc|nl|echo|printenv|env|uname|whoami"
        "|git\\s+(?:status|diff|log|show|ls-files|branch|remote))\\b")};
};

// Built on the first call and reused afterwards, so the patterns are not constructed again for
// each shell call.
const ThrashPatterns &thrashPatterns()
{
    static const ThrashPatterns patterns;
    return patterns;
}

} // namespace

// One part that does not explore is enough to refuse: "ls && git status" is true, "ls && make" is
// false.
bool AiAgentThrashHelper::_isExploreOnly(const QString &joined)
{
    QStringList parts;
    for (const QString &part : thrashPatterns().partSplit.split(joined)) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    // Text made only of separators leaves no parts; without this check the loop below would be
    // skipped and the answer would be true.
    if (parts.isEmpty())
        return false;
    for (const QString &part : parts) {
        if (!thrashPatterns().exploreCommand.isMatch(part))
            return false;
    }
    return true;
}

bool AiAgentThrashHelper::_isBuildTool(const QString &joined) { return thrashPatterns().buildTool.isMatch(joined); }

bool AiAgentThrashHelper::_isEnvRepair(const QString &joined) { return thrashPatterns().envRepair.isMatch(joined); }

// Order decides mixed calls: "npm install && npm run build" is npm_install, because that test
// comes before npm_build.
QString AiAgentThrashHelper::classifyShellCommands(const QStringList &commandLines)
{
    QStringList lines;
    for (const QString &line : commandLines) {
        // The patterns are spelled in lower case, so the text is lowered before matching.
        const QString normalised = line.trimmed().toLower();
        if (!normalised.isEmpty())
            lines.append(normalised);
    }
    // The semicolon keeps a pattern from matching across two lines, such as "npm" followed by
    // "install", and is also a separator that _isExploreOnly splits on.
    const QString joined = lines.join(QStringLiteral(" ; "));
    if (joined.isEmpty())
        return QStringLiteral("other");
    const auto &p = thrashPatterns();
    if (p.webCheck.isMatch(joined))
        return QStringLiteral("web_check");
    if (p.dartAnalyze.isMatch(joined))
        return QStringLiteral("dart_analyze");
    if (p.npmInstall.isMatch(joined))
        return QStringLiteral("npm_install");
    // Build and dev must be tested before npmScript, which matches any "npm run" and would
    // otherwise take them.
    if (p.npmBuild.isMatch(joined))
        return QStringLiteral("npm_build");
    if (p.npmDev.isMatch(joined))
        return QStringLiteral("npm_dev");
    if (_isEnvRepair(joined))
        return QStringLiteral("env_repair");
    // Tested before npx, so "npx tsc" is build_tool and "npx" names only what no earlier pattern
    // claimed.
    if (_isBuildTool(joined))
        return QStringLiteral("build_tool");
    if (p.npx.isMatch(joined))
        return QStringLiteral("npx");
    if (p.npmScript.isMatch(joined))
        return QStringLiteral("npm_script");
    if (_isExploreOnly(joined))
        return QStringLiteral("explore");
    return QStringLiteral("other");
}

// Follows the classifier's order, so a call that also runs "dart analyze" is not an install here.
bool AiAgentThrashHelper::isNpmInstallCommand(const QStringList &commandLines)
{
    return classifyShellCommands(commandLines) == QLatin1String("npm_install");
}

// A class missing from the counts is taken as 0. Environment repair thrashes from the second run,
// installs too but only in a web project, and the repeatable classes from the third. Other
// classes, such as "explore" or "dart_analyze", do not thrash at any count.
bool AiAgentThrashHelper::isThrashingShellClass(const QHash<QString, int> &counts, bool isWebProject,
                                                const QString &shellClass)
{
    const int n = counts.value(shellClass, 0);
    if (shellClass == QLatin1String("env_repair"))
        return n >= 2;
    if (shellClass == QLatin1String("npm_install"))
        return isWebProject && n >= 2;
    static const QStringList repeatable{QStringLiteral("npm_build"), QStringLiteral("npm_dev"), QStringLiteral("npx"),
                                        QStringLiteral("npm_script"), QStringLiteral("build_tool")};
    return repeatable.contains(shellClass) && n >= 3;
}

// The fifteenth call is still within the budget; 16 is the first count that exhausts it.
bool AiAgentThrashHelper::isShellBudgetExhausted(int budgetCount) { return budgetCount > 15; }

} // namespace orvane
