#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

class AiAssistantChat;
class AiAssistantCore;
class AiAssistantEnvironment;
class AiAssistantProjectFiles;
class AiAssistantTranscript;
class ControllerAiAssistant;

// The files each chat's turns edited, kept in memory and in the local store.
class AiAssistantEditedFiles {
public:
    // The controller is read for its turn runner, which draws the live diff
    // card of a file a running turn edits.
    AiAssistantEditedFiles(ControllerAiAssistant &controller, AiAssistantCore &core, const AiAssistantChat &chat,
                           const AiAssistantTranscript &transcript, const AiAssistantProjectFiles &projectFiles,
                           const AiAssistantEnvironment &environment);

    // Project-relative, oldest first; empty for an empty id.
    QStringList editedFilePathsForChat(const QString &chatId);
    void _recordConversationEditedFile(const QString &chatId, const QString &path);
    // The IDE saved the file to disk: while the selected chat's turn is busy
    // the path counts as edited in that chat.
    void noteDiskEditDuringActiveTurn(const QString &path);
    void _hydrateConversationEditedFiles(const QString &chatId);
    static QStringList _filterLeakedEditedPaths(const QStringList &paths);
    QStringList _dedupeConversationEditedPaths(const QStringList &paths) const;
    static bool _samePathList(const QStringList &a, const QStringList &b);
    // The chat is deleted: its list goes from memory and the store.
    void _clearConversationEditedFiles(const QString &chatId);
    // The richest diff card known for the file, without parsing anything.
    std::optional<AiFileDiffActivity> fileDiffActivityForWorkspacePath(const QString &path) const;
    // What memory holds for the chat, without reading the store.
    QStringList heldEditedPaths(const QString &chatId) const { return _conversationEditedPaths.value(chatId); }

    QHash<QString, QStringList> _conversationEditedPaths;

private:
    ControllerAiAssistant &m_controller;
    AiAssistantCore &m_core;
    const AiAssistantChat &m_chat;
    const AiAssistantTranscript &m_transcript;
    const AiAssistantProjectFiles &m_projectFiles;
    const AiAssistantEnvironment &m_environment;
};

} // namespace orvane
