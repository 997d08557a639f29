#pragma once

#include "app/ai/model/ai_agent_mode.h"
#include "app/platform/file_model.h"
#include "app/remote/chat_session_model.h"
#include "app/remote/message_model.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace orvane {

// The assistant's foreground state of one project, parked while another
// project is open and restored when it returns. Every container is a copy.
struct AiParkedProjectSession {
    QList<ChatSessionModel> chatSessions;
    QString selectedChatId;
    QStringList openChatTabs;
    QStringList persistedOpenTabs;
    bool allTabsClosed = false;
    QSet<QString> draftChats;
    QList<MessageModel> messages;
    // What the transcript was restored or rebuilt from: the messages and
    // the chat's raw message documents.
    QList<MessageModel> restoredMessages;
    QList<QVariantMap> messageMaps;
    QList<FileModel> files;
    QMap<QString, QString> fileOverlay;
    AiAgentMode composerMode = AiAgentMode::auto_;
    AiAgentMode effectiveMode = AiAgentMode::agent;
    bool filesLoading = false;
    bool chatsLoading = false;
    bool selectedChatMessagesLoading = false;
};

// Which project a turn belongs to, and the root a turn works in.
class AiParkedProjectSessionHelper {
public:
    // A turn without its own project id belongs to the fallback project
    // (the assistant's current one); an empty project id owns nothing.
    static bool turnBelongsToProject(const std::optional<QString> &fallbackProjectId, const QString &projectId,
                                     const std::optional<QString> &turnProjectId);
    // In the given order: chat id and the project id of its turn.
    static QStringList chatIdsForProject(const std::optional<QString> &fallbackProjectId, const QString &projectId,
                                         const QList<std::pair<QString, std::optional<QString>>> &turnProjectIds);
    // The explicit root, else the current root when it is the project's own,
    // else the project's cloud root.
    static QString resolveProjectRoot(const std::optional<QString> &explicitRoot,
                                      const std::optional<QString> &currentRoot,
                                      const std::optional<QString> &projectId);
};

} // namespace orvane
