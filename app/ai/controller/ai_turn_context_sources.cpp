/*
 * Shapes the raw material of an outgoing turn, from the request text and the composer's chips to
 * the folder the agent works in. Nothing is stored between calls; a root that projectRoot leaves
 * empty can be replaced by agentCwd with a fallback folder.
 */
#include "app/ai/controller/ai_turn_context_sources.h"

#include "app/ai/composer/ai_parked_project_session.h"
#include "app/ai/controller/ai_ide_port.h"

namespace orvane {

QString AiTurnContextSources::contextualUserMessage(const QString &text)
{
    return QStringLiteral("## User request\n") + text.trimmed();
}

QList<AiChatContent> AiTurnContextSources::contents(const QString &text)
{
    return {AiChatContent::user(contextualUserMessage(text))};
}

QStringList AiTurnContextSources::chipPaths(const QList<AiComposerContextChip> &chips)
{
    QStringList paths;
    for (const AiComposerContextChip &chip : chips) {
        // A chip with no path and one with a blank path look the same from here on, and both are
        // dropped.
        const QString path = chip.path.value_or(QString()).trimmed();
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

AiIdePromptContext AiTurnContextSources::ideContext(const AiIdePort &ide)
{
    return {QStringLiteral("code"), ide.openFilePaths(), ide.projectRoot(), ide.activeFilePath()};
}

QString AiTurnContextSources::projectRoot(const std::optional<QString> &sessionRoot,
                                          const std::optional<QString> &sessionProjectId,
                                          const std::optional<QString> &composerRoot,
                                          const std::optional<QString> &askedProjectId)
{
    // A blank id does not pin: a session id of "  " lets the asked one through, while "p1" wins
    // over an asked "p2".
    const bool sessionPinsProject = !sessionProjectId.value_or(QString()).trimmed().isEmpty();
    return AiParkedProjectSessionHelper::resolveProjectRoot(sessionRoot, composerRoot,
                                                            sessionPinsProject ? sessionProjectId : askedProjectId);
}

QString AiTurnContextSources::agentCwd(const QString &projectRoot, const QString &fallbackFolder)
{
    return projectRoot.isEmpty() ? fallbackFolder : projectRoot;
}

} // namespace orvane
