/*
 * Keeps chats that have no store document yet. A draft is a record in _chats whose uid is also in
 * _draftChatIds, and the saved copy per project is written from those two together. Creating puts
 * a draft at the front and selects it, restoring merges the saved ones back into the list and
 * tabs, and discarding clears every trace kept here before saving again.
 */
#include "app/ai/controller/ai_assistant_chat.h"

#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/clock.h"

#include <QUuid>

namespace orvane {

std::optional<QString> AiAssistantChat::_createLocalDraftChat(const QString &title, bool inheritComposer)
{
    const std::optional<QString> projectId = m_environment.openProjectId();
    if (m_controller->core()._chatsPath().isEmpty() || !projectId || projectId->isEmpty())
        return std::nullopt;

    const ChatSessionModel chat =
        _newChatRecord(QUuid::createUuid().toString(QUuid::WithoutBraces), *projectId, title);
    _draftChatIds.insert(chat.uid);
    _chats.removeIf([&chat](const ChatSessionModel &known) { return known.uid == chat.uid; });
    _chats.prepend(chat);
    _persistOpenDraftSessions();
    if (inheritComposer)
        m_controller->composer()._carryLiveComposerDraftToChat(chat.uid);
    selectChat(chat.uid);
    return chat.uid;
}

void AiAssistantChat::_persistOpenDraftSessions()
{
    // The bound project comes first; the open one is used only while none is bound.
    std::optional<QString> projectId = _projectId;
    if (!projectId || projectId->isEmpty())
        projectId = m_environment.openProjectId();
    if (!projectId || projectId->isEmpty())
        return;
    QList<ChatSessionModel> drafts;
    for (const ChatSessionModel &chat : _chats) {
        if (_draftChatIds.contains(chat.uid))
            drafts.append(chat);
    }
    _draftSessionStore.save(drafts, *projectId);
}

void AiAssistantChat::_restorePersistedDraftSessions(const QString &projectId)
{
    if (projectId.isEmpty())
        return;
    bool tabAdded = false;
    QList<ChatSessionModel> front;
    for (const ChatSessionModel &draft : _draftSessionStore.load(projectId)) {
        if (draft.uid.isEmpty())
            continue;
        // Marked as a draft even when the record is already in _chats; only a missing record is
        // added.
        _draftChatIds.insert(draft.uid);
        if (!_findChatSession(draft.uid))
            front.append(draft);
        // After all tabs were closed, drafts return to the list without a tab.
        if (!_allTabsClosed && !_openChatTabIds.contains(draft.uid)) {
            _openChatTabIds.append(draft.uid);
            tabAdded = true;
        }
    }
    // The drafts were stored in list order; they keep it at the front.
    _chats = front + _chats;
    if (tabAdded) {
        _markAllOpenTabsClosed(false);
        _persistOpenChatTabIds();
    }
}

void AiAssistantChat::_discardEmptyDraft(const QString &chatId)
{
    if (!_draftChatIds.contains(chatId))
        return;
    AiAssistantComposer &composer = m_controller->composer();
    // The mark goes before _persistOpenDraftSessions, which saves whatever _draftChatIds still
    // names; otherwise the draft would return with the next restore.
    _draftChatIds.remove(chatId);
    m_controller->projectFiles().forgetArtifactBackfill(chatId);
    composer._composerDrafts.clear(chatId);
    _chats.removeIf([&chatId](const ChatSessionModel &chat) { return chat.uid == chatId; });
    _openChatTabIds.removeAll(chatId);
    _persistOpenChatTabIds();
    _persistOpenDraftSessions();
}

} // namespace orvane
