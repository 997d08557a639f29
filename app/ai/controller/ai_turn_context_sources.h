#pragma once

#include "app/ai/model/ai_composer_chip.h"
#include "app/ai/model/ai_turn_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

class AiIdePort;

// What a prompt rewrite knows of the IDE.
struct AiIdePromptContext {
    QString mode;
    QStringList openFilePaths;
    std::optional<QString> projectRoot;
    std::optional<QString> activeFilePath;
};

// Where the context of an outgoing turn comes from: the user's request,
// the composer's chips, the IDE, and the folder the agent works in.
class AiTurnContextSources {
public:
    static QString contextualUserMessage(const QString &text);
    // What the turn sends: the request alone.
    static QList<AiChatContent> contents(const QString &text);
    // The chips' paths, trimmed, in chip order; chips without one are left out.
    static QStringList chipPaths(const QList<AiComposerContextChip> &chips);
    static AiIdePromptContext ideContext(const AiIdePort &ide);
    // The root the chat's turn works in. A turn session pins its own root,
    // and its project id outranks the one asked for; without a root of its
    // own, the composer's root serves when it belongs to that project, else
    // the project's cloud root.
    static QString projectRoot(const std::optional<QString> &sessionRoot,
                               const std::optional<QString> &sessionProjectId,
                               const std::optional<QString> &composerRoot,
                               const std::optional<QString> &askedProjectId);
    // The agent's working folder: the turn's root, else the fallback.
    static QString agentCwd(const QString &projectRoot, const QString &fallbackFolder);
};

} // namespace orvane
