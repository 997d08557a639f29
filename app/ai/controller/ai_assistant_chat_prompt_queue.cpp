/*
 * Keeps the prompts that wait behind a running turn, one ordered list per chat in _promptQueues,
 * and mirrors them to the prompt queue store under the project that owns each chat. A method that
 * changes a list then calls _markPromptQueuesChanged, which saves the lists and may publish them
 * to the machine. Editing a queued prompt borrows the composer: the live draft is set aside, the
 * prompt's text takes its place, and a commit or cancel ends the edit. Sending a prompt at once is
 * a coroutine with several waits, so it looks the item up again by id instead of trusting an
 * earlier index.
 */
#include "app/ai/composer/ai_prompt_queue_store.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/core/spawn.h"
#include "app/ui/list_reorder_helper.h"

#include <algorithm>

namespace orvane {

namespace {

const QString kQueuedPromptNotFound = QStringLiteral("Queued message not found.");

// Returns the first match, or -1 when no item has the id. The index holds only until the list next
// changes.
qsizetype promptQueueIndexOf(const QList<AiPromptQueueItem> &items, const QString &itemId)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).id == itemId)
            return i;
    }
    return -1;
}

// -1 without a chat, a list or the item.
qsizetype promptQueueIndexIn(const tsl::ordered_map<QString, QList<AiPromptQueueItem>> &queues,
                             const std::optional<QString> &chatId, const QString &itemId)
{
    if (!chatId || chatId->isEmpty())
        return -1;
    // Looked up with find because operator[] would insert an empty list for a chat that has no
    // queue.
    const auto it = queues.find(*chatId);
    return it == queues.end() ? -1 : promptQueueIndexOf(it->second, itemId);
}

// Whitespace alone counts as no text, but one attachment is enough to keep an item: "  " with an
// image is not blank, "  " with nothing attached is.
bool promptQueueItemIsBlank(const AiPromptQueueItem &item)
{
    return item.text.trimmed().isEmpty() && item.attachments.isEmpty();
}

} // namespace

// ---- Views ------------------------------------------------------------------------------------

QList<AiPromptQueueItem> AiAssistantChat::promptQueue() const
{
    // The caller gets its own copy of the list, so changing the result does not touch the queue.
    if (!_selectedChatId || _selectedChatId->isEmpty())
        return {};
    const auto it = _promptQueues.find(*_selectedChatId);
    return it == _promptQueues.end() ? QList<AiPromptQueueItem>() : it->second;
}

qsizetype AiAssistantChat::queuedPromptCount() const
{
    return queuedPromptCountForChat(_selectedChatId.value_or(QString()));
}

bool AiAssistantChat::isSelectedChatQueuePending() const
{
    return queuedPromptCount() > 0;
}

// Queueing needs a turn to wait behind: without a session, or with one that is not busy, the
// answer is false.
bool AiAssistantChat::canQueueInSelectedChat() const
{
    if (!_selectedChatId || _selectedChatId->isEmpty())
        return false;
    const std::shared_ptr<TurnSession> session = m_controller->core()._turnOrNull(_selectedChatId);
    return session && session->isBusy();
}

// An edit that belongs to another chat is reported as no edit, so the selected chat does not show
// a foreign id.
std::optional<QString> AiAssistantChat::editingQueuedPromptId() const
{
    return isEditingQueuedPromptInSelectedChat() ? _editingQueuedPromptId : std::nullopt;
}

bool AiAssistantChat::isEditingQueuedPromptInSelectedChat() const
{
    return _selectedChatId && !_selectedChatId->isEmpty() && _isEditingQueuedPromptForChat(*_selectedChatId);
}

// Both the chat and the item id must be set. An unset chat id compares unequal to any string, even
// an empty one.
bool AiAssistantChat::_isEditingQueuedPromptForChat(const QString &chatId) const
{
    return _editingQueuedPromptChatId == chatId && _editingQueuedPromptId.has_value();
}

// Two kinds of edit can occupy the composer: a queued prompt handled here, and an already sent
// user message handled by the composer.
bool AiAssistantChat::_isComposerPromptEditForChat(const QString &chatId) const
{
    return _isEditingQueuedPromptForChat(chatId) || m_controller->composer()._isEditingUserMessageForChat(chatId);
}

// ---- Store and mirror -------------------------------------------------------------------------

QString AiAssistantChat::_promptQueueProjectOf(const QString &chatId) const
{
    // The owner is the first non-empty of four: the recorded project, the turn session's project,
    // the project this object is bound to, and the open project. The record comes first so that a
    // queue stays with its project when the user opens another one. The result is empty when none
    // of them is known.
    const QString recorded = _promptQueueProjectIds.value(chatId);
    if (!recorded.isEmpty())
        return recorded;
    if (const std::shared_ptr<TurnSession> session = m_controller->core()._turnOrNull(chatId)) {
        const QString own = session->projectId.value_or(QString()).trimmed();
        if (!own.isEmpty())
            return own;
    }
    const QString bound = _projectId.value_or(QString()).trimmed();
    return bound.isEmpty() ? m_environment.openProjectId().value_or(QString()).trimmed() : bound;
}

// Works out the owner of each queue, saves one set of queues per owner, and then optionally starts
// the handoff to the machine. It must run after the change to _promptQueues, as it saves what the
// map holds at that moment.
void AiAssistantChat::_markPromptQueuesChanged(bool syncMachine)
{
    QString project = _projectId.value_or(QString()).trimmed();
    if (project.isEmpty())
        project = m_environment.openProjectId().value_or(QString()).trimmed();

    // A chat queued under another project (a background turn) keeps its
    // prompts under that project's key, so opening either project later
    // restores exactly its own queues.
    QStringList projects;
    if (!project.isEmpty())
        projects << project;
    QHash<QString, QString> owners;
    for (const auto &[chatId, items] : _promptQueues) {
        const QString owner = _promptQueueProjectOf(chatId);
        owners.insert(chatId, owner);
        if (!owner.isEmpty() && !projects.contains(owner))
            projects << owner;
    }
    // Owners recorded by the previous save are visited too, even if their last queue is gone. If
    // chat c1 was the only one under project B and has just been erased, B appears only in these
    // records, and saving it with an empty set replaces the old prompts.
    for (auto it = _promptQueueProjectIds.cbegin(); it != _promptQueueProjectIds.cend(); ++it) {
        if (!it.value().isEmpty() && !projects.contains(it.value()))
            projects << it.value();
    }
    for (const QString &owner : projects) {
        AiPromptQueueStore::Queues queues;
        for (const auto &[chatId, items] : _promptQueues) {
            // Empty lists are left out of the save, and a chat without a known owner matches no
            // key in the list, so it stays in memory only.
            if (!items.isEmpty() && owners.value(chatId) == owner)
                queues.insert(chatId, items);
        }
        _promptQueueStore.save(owner, queues);
    }
    // Replaced only after the saves, because the old records feed both the owner lookup and the
    // list of projects above. Chats that no longer have a queue drop out here.
    _promptQueueProjectIds = owners;

    // The handoff is started without waiting for it, and only when a bound or open project is
    // known; owners of background queues do not trigger it by themselves.
    if (syncMachine && !project.isEmpty())
        spawn(_publishPromptQueueHandoff(false), QStringLiteral("ControllerAiAssistant._publishPromptQueueHandoff"));
}

// Merges the stored queues of one project into memory. It neither saves nor notifies the UI; that
// is left to the caller.
void AiAssistantChat::_restorePersistedPromptQueues(const QString &projectId)
{
    const QString project = projectId.trimmed();
    if (project.isEmpty())
        return;
    // What the machine held comes back with the queues, so that a prompt it
    // started while the app was closed is neither offered nor published again.
    if (!_handedOffPromptIds.contains(project)) {
        const QSet<QString> held = _promptQueueStore.loadMachineHeldIds(project);
        if (!held.isEmpty())
            _handedOffPromptIds.insert(project, held);
    }
    const AiPromptQueueStore::Queues stored = _promptQueueStore.load(project);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // A queue already in memory wins over the stored one, since it may hold changes made in
        // this run. Calling this twice for a project therefore adds nothing twice.
        if (_promptQueues.find(it.key()) != _promptQueues.end())
            continue;
        _promptQueues[it.key()] = it.value();
        // Recording the owner makes later saves write the queue back under the key it was read
        // from.
        _promptQueueProjectIds.insert(it.key(), project);
    }
}

// Drops the queues of chats in the current project whose tab is closed and whose turn is not busy.
// Queues of other projects stay, and so does a closed chat's queue while its turn still runs.
void AiAssistantChat::_prunePromptQueuesForClosedTabs()
{
    if (_promptQueues.empty())
        return;
    QString project = _projectId.value_or(QString()).trimmed();
    if (project.isEmpty())
        project = m_environment.openProjectId().value_or(QString()).trimmed();
    // The ids are gathered first and erased afterwards, because erasing inside the loop would
    // invalidate the iteration over the map.
    QStringList closed;
    for (const auto &[chatId, items] : _promptQueues) {
        if (_openChatTabIds.contains(chatId) || _promptQueueProjectOf(chatId) != project)
            continue;
        const std::shared_ptr<TurnSession> session = m_controller->core()._turnOrNull(chatId);
        if (!session || !session->isBusy())
            closed << chatId;
    }
    for (const QString &chatId : closed)
        _promptQueues.erase(chatId);
    if (!closed.isEmpty())
        _markPromptQueuesChanged();
}

// ---- Editing the queue ------------------------------------------------------------------------

void AiAssistantChat::_removeQueuedPromptItem(const AiPromptQueueItem &item)
{
    const auto it = _promptQueues.find(item.chatId);
    if (it == _promptQueues.end())
        return;
    // Iterators of tsl::ordered_map give read-only access to the value through it->second, so the
    // list to change is fetched by key. The find above makes sure that this does not create an
    // entry.
    QList<AiPromptQueueItem> &items = _promptQueues[item.chatId];
    items.removeIf([&item](const AiPromptQueueItem &queued) { return queued.id == item.id; });
    // An emptied list is erased from the map, after which the items reference must not be used
    // again.
    if (items.isEmpty())
        _promptQueues.erase(item.chatId);
    _markPromptQueuesChanged();
}

// Works on the selected chat only. If the prompt is being edited, the edit ends first without
// notifying or resuming, since both happen below once the prompt is gone.
void AiAssistantChat::removeQueuedPrompt(const QString &itemId)
{
    const qsizetype index = promptQueueIndexIn(_promptQueues, _selectedChatId, itemId);
    if (index < 0)
        return;
    const QString chatId = *_selectedChatId;
    const bool wasEdited = _editingQueuedPromptId == itemId;
    if (wasEdited)
        _cancelQueuedPromptEdit(false, false);
    QList<AiPromptQueueItem> &items = _promptQueues[chatId];
    items.removeAt(index);
    if (items.isEmpty())
        _promptQueues.erase(chatId);
    _markPromptQueuesChanged();
    m_controller->core()._notifyUi();
    // Resuming comes last so that it sees the queue without the removed prompt. Without an edit
    // nothing was held back, so nothing is resumed.
    if (wasEdited)
        _startResumeQueuedPromptsAfterEdit(chatId);
}

void AiAssistantChat::reorderQueuedPrompt(int oldIndex, int newIndex)
{
    if (!_selectedChatId || _selectedChatId->isEmpty())
        return;
    const auto it = _promptQueues.find(*_selectedChatId);
    // When the helper reports no move, nothing is saved and the UI is not notified.
    if (it == _promptQueues.end()
        || !ListReorderHelper::reorderInPlace(_promptQueues[*_selectedChatId], oldIndex, newIndex))
        return;
    _markPromptQueuesChanged();
    m_controller->core()._notifyUi();
}

void AiAssistantChat::clearPromptQueue()
{
    if (!_selectedChatId || _selectedChatId->isEmpty())
        return;
    const QString chatId = *_selectedChatId;
    if (_isEditingQueuedPromptForChat(chatId))
        _cancelQueuedPromptEdit(false, false);
    // With no queue to erase there is nothing to save, but the UI is still notified because an
    // edit may have been cancelled just above.
    if (_promptQueues.erase(chatId) == 0) {
        m_controller->core()._notifyUi();
        return;
    }
    _markPromptQueuesChanged();
    m_controller->core()._notifyUi();
    // A version save held back for the queued turns may run now.
    spawn(m_controller->turnStop()._maybeFlushDeferredAssistantCloudSave(), QStringLiteral("clearPromptQueue"));
}

void AiAssistantChat::restoreQueuedPromptToComposer(const QString &itemId)
{
    const qsizetype index = promptQueueIndexIn(_promptQueues, _selectedChatId, itemId);
    if (index < 0)
        return;
    const QString chatId = *_selectedChatId;
    // A copy, because the item is still needed after calls that can change the list.
    const AiPromptQueueItem item = _promptQueues[chatId].at(index);
    if (promptQueueItemIsBlank(item)) {
        removeQueuedPrompt(itemId);
        return;
    }
    AiAssistantComposer &composer = m_controller->composer();
    // The prompt is already open in the composer, so it only gets the focus; loading it again
    // would overwrite what the user has changed so far.
    if (_isEditingQueuedPromptForChat(chatId) && _editingQueuedPromptId == itemId) {
        composer._requestComposerFocus();
        return;
    }
    if (composer._isEditingUserMessageForChat(chatId))
        composer._cancelUserMessageEdit(false);
    // Ending the earlier edit puts the set-aside draft back first. The snapshot below then holds
    // the user's own draft and not the text of the other queued prompt.
    if (_isEditingQueuedPromptForChat(chatId))
        _cancelQueuedPromptEdit(false, false);

    _draftBeforeQueuedPromptEdit = composer._snapshotLiveComposerDraft();
    _editingQueuedPromptId = itemId;
    _editingQueuedPromptChatId = chatId;
    composer._composerContextChips.clear();
    composer._composerContextChipsView.reset();
    composer._restoreComposerFromDraft(item.attachments, item.text.trimmed());
    m_controller->core()._notifyUi();
}

// Ends the edit and hands the set-aside draft back to the composer; the queued prompt itself stays
// unchanged. Callers that go on changing the queue pass false for both flags and do those steps
// themselves.
void AiAssistantChat::_cancelQueuedPromptEdit(bool notify, bool resumeQueue)
{
    if (!_editingQueuedPromptId)
        return;
    const QString chatId = _editingQueuedPromptChatId.value_or(QString());
    // The draft is taken out and the edit fields are cleared before the composer is called, so the
    // composer code runs with no queue edit in progress.
    const std::optional<AiComposerDraft> draft = std::exchange(_draftBeforeQueuedPromptEdit, std::nullopt);
    _editingQueuedPromptId.reset();
    _editingQueuedPromptChatId.reset();
    if (!chatId.isEmpty())
        m_controller->composer()._applyReturnedComposerDraft(chatId, draft);
    if (notify)
        m_controller->core()._notifyUi();
    if (resumeQueue && !chatId.isEmpty())
        _startResumeQueuedPromptsAfterEdit(chatId);
}

void AiAssistantChat::cancelComposerPromptEdit()
{
    AiAssistantComposer &composer = m_controller->composer();
    if (_editingQueuedPromptId)
        _cancelQueuedPromptEdit(true, true);
    else if (composer._editingUserMessageId)
        composer._cancelUserMessageEdit(true);
}

// Writes the composer's content back into the queued prompt. Its returns all carry no error text,
// so a caller that must know whether the prompt survived has to look it up again.
QCoro::Task<std::optional<QString>> AiAssistantChat::_commitQueuedPromptEditFromComposer(QString text)
{
    const QString chatId = _editingQueuedPromptChatId.value_or(QString());
    if (!_editingQueuedPromptId || chatId.isEmpty())
        co_return std::nullopt;
    const QString itemId = *_editingQueuedPromptId;
    AiAssistantComposer &composer = m_controller->composer();
    const QString newText = composer.composeOutgoingUserMessage(text.trimmed());
    const QList<ChatPendingAttachmentModel> newAttachments = composer._pendingAttachments;
    _editingQueuedPromptId.reset();
    _editingQueuedPromptChatId.reset();
    _draftBeforeQueuedPromptEdit.reset();

    const qsizetype index = promptQueueIndexIn(_promptQueues, chatId, itemId);
    // If the item left the queue during the edit, the edit still ends, but the composer is not
    // cleared, so the typed text stays there.
    if (index < 0)
        co_return std::nullopt;
    QList<AiPromptQueueItem> &items = _promptQueues[chatId];
    // An edited prompt keeps its place in the queue. One that was emptied of both text and
    // attachments is removed instead.
    if (!newText.trimmed().isEmpty() || !newAttachments.isEmpty()) {
        items[index] = items.at(index).copyWith(newAttachments, newText);
    } else {
        items.removeAt(index);
        if (items.isEmpty())
            _promptQueues.erase(chatId);
    }
    _clearLiveComposerDraft();
    composer._composerDrafts.clear(chatId);
    _markPromptQueuesChanged();
    m_controller->core()._notifyUi();
    // The edit has ended: a run the machine started meanwhile is followed.
    _startResumeQueuedPromptsAfterEdit(chatId);
    co_return std::nullopt;
}

// ---- Send now -----------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AiAssistantChat::sendQueuedPromptNow(QString itemId)
{
    if (!_selectedChatId || _selectedChatId->isEmpty())
        co_return QStringLiteral("Start a conversation to send a message.");
    // Held as a copy, since the user may select another chat while this coroutine waits.
    const QString chatId = *_selectedChatId;
    AiAssistantSend &send = m_controller->send();
    AiAssistantComposer &composer = m_controller->composer();
    AiAssistantCore &core = m_controller->core();

    // A prompt that is still open in the composer is committed first, so the edited text is what
    // gets sent. If the edit left it empty, the commit removes it and the lookup below answers
    // with the not-found text.
    if (_editingQueuedPromptId == itemId) {
        QCoro::Task<std::optional<QString>> commit = _commitQueuedPromptEditFromComposer(composer._promptText);
        std::optional<QString> refused = co_await std::move(commit);
        if (refused)
            co_return refused;
    }

    const qsizetype index = promptQueueIndexIn(_promptQueues, chatId, itemId);
    if (index < 0)
        co_return kQueuedPromptNotFound;
    if (promptQueueItemIsBlank(_promptQueues[chatId].at(index))) {
        removeQueuedPrompt(itemId);
        co_return std::nullopt;
    }
    // The machine may have started this prompt already (also while the app
    // was closed): then it is not sent a second time, the chat follows it.
    QCoro::Task<bool> askingMachine = _promptStartedByMachine(chatId, itemId);
    const bool startedByMachine = co_await std::move(askingMachine);
    if (startedByMachine) {
        _startNextQueuedPrompt(chatId);
        co_return std::nullopt;
    }

    // A turn that only waits for its billing settlement has nothing left to
    // stop; aborting it would cut the settlement short.
    if (const std::shared_ptr<TurnSession> session = core._turnOrNull(chatId);
        session && (session->isStreaming || session->isActiveTurn || session->agentTurnCompleter)) {
        QCoro::Task<void> interrupt = m_controller->turnStop()._abortChatTurnForUserInterrupt(chatId);
        co_await std::move(interrupt);
    }
    // Both calls follow the abort, so that what it marks on this chat is cleared before the new
    // prompt is sent.
    core._clearUserAbortedTurn(chatId);
    m_controller->delivery()._resetTurnFinishGuards(chatId);

    // Another send-now of the same item, or a removal, may have run meanwhile.
    const qsizetype at = promptQueueIndexIn(_promptQueues, chatId, itemId);
    if (at < 0)
        co_return kQueuedPromptNotFound;
    // This must be a copy: the removal takes the item by reference while deleting it from the
    // list, and its text and attachments are used afterwards.
    const AiPromptQueueItem item = _promptQueues[chatId].at(at);
    // Taken out before the wait in sendPrompt, so a second send-now during that wait no longer
    // finds it.
    _removeQueuedPromptItem(item);
    // sendPrompt is given only the text, so the attachments are placed in the composer beforehand.
    composer._setComposerPendingAttachments(item.attachments);
    core._notifyUi();
    QCoro::Task<std::optional<QString>> sending = send.sendPrompt(item.text, true);
    const std::optional<QString> refused = co_await std::move(sending);
    if (refused) {
        // The prompt has left the queue; the composer keeps it so that
        // nothing the user wrote is lost.
        const QString typed = composer._promptText.trimmed();
        // The refused prompt goes in front of anything typed meanwhile: "fix tests" with "and
        // docs" typed gives both, separated by an empty line.
        composer._promptText = typed.isEmpty() ? item.text : item.text + QStringLiteral("\n\n") + typed;
        composer._persistLiveComposerDraftToSelectedChat();
        composer._requestComposerFocus();
    }
    co_return refused;
}

} // namespace orvane
