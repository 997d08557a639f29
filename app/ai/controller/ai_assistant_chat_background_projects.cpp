/*
 * Sets aside the chat panel's state for one project and brings it back when the user returns.
 * Detaching parks the live fields in _parkedProjects under the trimmed project id and then empties
 * them; restoring moves the entry out, writes it back over the controllers and starts fresh loads
 * on top. The state is spread over the chat, transcript, composer, project files and tools core,
 * so a field added to the snapshot needs a line in both the parking and the restoring method.
 * Sticky agent ids are filled in separately, from durable checkpoints.
 */
#include "app/ai/controller/ai_assistant_chat.h"

#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/sessions/ai_chat_open_tabs_restore_helper.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"

namespace orvane {

// The turn sessions and prompt queues are keyed by chat and outlive every
// switch: only the foreground (what the panel shows of one project) is
// parked, restored or dropped here.

void AiAssistantChat::_parkForegroundIfNeeded(const std::optional<QString> &projectId)
{
    // Without a project id nothing is parked, so a second detach in a row cannot overwrite a
    // snapshot with the emptied fields.
    const QString project = projectId.value_or(QString()).trimmed();
    if (project.isEmpty())
        return;
    _persistOpenDraftSessions();
    const AiAssistantTranscript &transcript = m_controller->transcript();
    AiAssistantComposer &composer = m_controller->composer();
    // The composer is the selected chat's draft: it stays with that chat
    // instead of following the user into the next project.
    composer._persistLiveComposerDraftToSelectedChat();
    // Cleared after the save above; in the reverse order the chat would be saved with an empty
    // draft.
    composer._clearLiveComposerDraft();
    AiParkedProjectSession parked;
    parked.chatSessions = _chats;
    // No selection is kept as an empty string, which the restore turns back into nullopt.
    parked.selectedChatId = _selectedChatId.value_or(QString());
    parked.openChatTabs = _openChatTabIds;
    parked.persistedOpenTabs = _persistedOpenChatTabIds;
    parked.allTabsClosed = _allTabsClosed;
    parked.draftChats = _draftChatIds;
    parked.messages = transcript._messages;
    parked.restoredMessages = transcript._restoredMessages;
    parked.messageMaps = transcript._storeMessageDocs;
    const AiAssistantProjectFiles &files = m_controller->projectFiles();
    parked.files = files.files();
    parked.fileOverlay = files.fileContentOverlay();
    parked.composerMode = _agentMode;
    parked.effectiveMode = m_controller->toolsCore()._turnAgentMode;
    parked.filesLoading = _isLoadingProjectFiles;
    parked.chatsLoading = _chatsLoading;
    parked.selectedChatMessagesLoading = transcript._isLoadingMessages;
    // An older snapshot of the same project is replaced, not merged.
    _parkedProjects.insert_or_assign(project, std::move(parked));
}

bool AiAssistantChat::_restoreParkedForeground(const QString &projectId)
{
    auto found = _parkedProjects.find(projectId.trimmed());
    if (found == _parkedProjects.end())
        return false;
    // Moved into a local before the entry is erased, because erasing invalidates the iterator. A
    // snapshot is used once: a second restore without parking in between returns false.
    AiParkedProjectSession parked = std::move(found.value());
    _parkedProjects.erase(found);

    AiAssistantTranscript &transcript = m_controller->transcript();
    AiAssistantComposer &composer = m_controller->composer();
    _chats = parked.chatSessions;
    _selectedChatId = parked.selectedChatId.isEmpty() ? std::nullopt : std::optional<QString>(parked.selectedChatId);
    // The composer comes back with the chat it was written for.
    if (_selectedChatId && !composer._composerDrafts.load(*_selectedChatId).isEmpty())
        composer._applyComposerDraftForChat(*_selectedChatId);
    _openChatTabIds = parked.openChatTabs;
    _persistedOpenChatTabIds = parked.persistedOpenTabs;
    _allTabsClosed = parked.allTabsClosed;
    _draftChatIds = parked.draftChats;
    transcript._messages = parked.messages;
    transcript._restoredMessages = parked.restoredMessages;
    transcript._storeMessageDocs = parked.messageMaps;
    // A file load of the project being left must not land on this one.
    AiAssistantProjectFiles &files = m_controller->projectFiles();
    files._resetProjectFiles();
    files.restoreParkedFiles(parked.files, parked.fileOverlay);
    _agentMode = parked.composerMode;
    m_controller->toolsCore()._turnAgentMode = parked.effectiveMode;
    _isLoadingProjectFiles = parked.filesLoading;
    _chatsLoading = parked.chatsLoading;
    transcript._isLoadingMessages = parked.selectedChatMessagesLoading;

    m_promptQueue->_restorePersistedPromptQueues(projectId.trimmed());
    AiAssistantCore &core = m_controller->core();
    core._notifyUi();
    // What changed while the project was parked comes in over what was kept.
    _loadChats();
    m_controller->projectFiles()._loadFiles();
    if (AiChatOpenTabsRestoreHelper::shouldLoadMessagesForChat(_selectedChatId, _openChatTabIds))
        transcript._loadMessagesForSelectedChat();
    // The parked loading flags may have been true. With no chats path both are settled here, so
    // the panel does not stay in a loading state.
    if (core._chatsPath().isEmpty()) {
        _isLoadingProjectFiles = false;
        _markChatsLoaded();
    }
    return true;
}

void AiAssistantChat::_restoreStickyAgentIdsFromCheckpoints(const QString &projectId)
{
    const QString project = projectId.trimmed();
    if (project.isEmpty())
        return;
    QHash<QString, QString> &sticky = m_controller->delivery()._stickyAgentIdsByChatId;
    for (const AiCursorDurableCheckpoint &checkpoint : AiCursorDurableCheckpointHelper::instance().listAll(project)) {
        const QString agentId = checkpoint.agentId.value_or(QString()).trimmed();
        // An id already known for the chat wins over the checkpoint. With two checkpoints for one
        // chat the first in listAll() order is kept, because the second then finds the entry.
        if (agentId.isEmpty() || sticky.contains(checkpoint.chatId))
            continue;
        sticky.insert(checkpoint.chatId, agentId);
    }
}

void AiAssistantChat::detachForegroundKeepBackgroundTurns()
{
    // Parking comes before any reset: it reads _projectId and the live fields that the rest of
    // this method empties.
    _parkForegroundIfNeeded(_projectId);
    _projectId.reset();
    _cancelEmptyChatsCacheFallback();
    _chatsSubscription.reset();
    _chatIdsBeingVerified.clear();
    // Moved on so that a number taken before the detach no longer equals the current one;
    // _transcriptGeneration below is treated the same way.
    _chatsSubscriptionGeneration += 1;

    _clearForegroundChatsAndFiles();
    _openChatTabIds.clear();
    _persistedOpenChatTabIds = {};
    _allTabsClosed = false;
    _selectedChatId.reset();

    _isLoadingProjectFiles = false;
    _chatsLoading = true;
    AiAssistantTranscript &transcript = m_controller->transcript();
    transcript._isLoadingMessages = false;
    transcript._transcriptGeneration += 1;
    m_controller->core()._notifyUi();
}

// Leaves the open tabs and the selected chat alone, so a caller that leaves the project has to
// clear those itself, as the detach does.
void AiAssistantChat::_clearForegroundChatsAndFiles()
{
    // A file reload still under way belongs to the project being left.
    m_controller->projectFiles()._resetProjectFiles();
    m_controller->transcript()._resetMessagePagination();
    _chats = {};
    _draftChatIds.clear();
    _pendingDeleteChatIds.clear();
}

// Removes the snapshot without touching the live fields; the next restore of this id returns false
// unless the project is parked again.
void AiAssistantChat::discardParkedProject(const QString &projectId)
{
    const QString project = projectId.trimmed();
    if (project.isEmpty())
        return;
    _parkedProjects.erase(project);
}

} // namespace orvane
