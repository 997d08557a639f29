#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace orvane {

// Sorts one shell call's command lines into a command class and tells when
// a turn is looping on shell work instead of editing.
class AiAgentThrashHelper {
public:
    // "web_check", "dart_analyze", "npm_install", "npm_build", "npm_dev",
    // "env_repair", "build_tool", "npx", "npm_script", "explore" or "other".
    static QString classifyShellCommands(const QStringList &commandLines);
    static bool isNpmInstallCommand(const QStringList &commandLines);
    static bool isThrashingShellClass(const QHash<QString, int> &counts, bool isWebProject,
                                      const QString &shellClass);
    static bool isShellBudgetExhausted(int budgetCount);

private:
    static bool _isExploreOnly(const QString &joined);
    static bool _isBuildTool(const QString &joined);
    static bool _isEnvRepair(const QString &joined);
};

} // namespace orvane
