/*
 * Keeps the prompts that wait behind a chat's running turn, as one ordered list per chat, and
 * mirrors them per project into the store. A change alters the in-memory lists first and then
 * calls _markPromptQueuesChanged, which saves them and, if asked, starts publishing them to the
 * machine. A queued prompt can be loaded into the composer for editing; the item stays in its list
 * meanwhile, and the composer's earlier draft is set aside until the edit is cancelled or
 * committed. Sending one at once stops the chat's running turn first. Each suspension there may
 * let the queue change, so items are looked up again by id and not by a remembered index.
 */
#include "app/ai/controller/ai_assistant_prompt_queue.h"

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

#include <QDateTime>
#include <QUuid>

#include <algorithm>

namespace orvane {

namespace {

const QString kQueuedPromptNotFound = QStringLiteral("Queued message not found.");

// Returns the first match, or -1. The index holds only until the list changes next.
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
    const auto it = queues.find(*chatId);
    return it == queues.end() ? -1 : promptQueueIndexOf(it->second, itemId);
}

bool promptQueueItemIsBlank(const AiPromptQueueItem &item)
{
    // An attachment alone is enough to send: blank text with one file is kept, blank text with
    // none counts as blank.
    return item.text.trimmed().isEmpty() && item.attachments.isEmpty();
}

} // namespace

AiAssistantPromptQueue::AiAssistantPromptQueue(ControllerAiAssistant &controller, AiPromptQueueStore &store,
                                               const AiAssistantEnvironment &environment, AiAssistantCore &core,
                                               AiAssistantChat &chat, AiAssistantComposer &composer,
                                               AiAssistantTranscript &transcript, AiAssistantToolsCore &toolsCore,
                                               AiAssistantBilling &billing, AiAssistantDelivery &delivery,
                                               AiAssistantTurnStop &turnStop, AiAssistantSend &send,
                                               const AiAssistantSkills &skills)
    : m_controller(controller), m_store(store), m_environment(environment), m_core(core), m_chat(chat),
      m_composer(composer), m_transcript(transcript), m_toolsCore(toolsCore), m_billing(billing),
      m_delivery(delivery), m_turnStop(turnStop), m_send(send), m_skills(skills)
{
}

AiAssistantPromptQueue::~AiAssistantPromptQueue() = default;

// ---- Views ------------------------------------------------------------------------------------

QList<AiPromptQueueItem> AiAssistantPromptQueue::promptQueue() const
{
    return queuedPromptsForChat(m_chat._selectedChatId.value_or(QString()));
}

// Returns a copy, empty for an unknown chat; changing it does not change the queue.
QList<AiPromptQueueItem> AiAssistantPromptQueue::queuedPromptsForChat(const QString &chatId) const
{
    if (chatId.isEmpty())
        return {};
    const auto it = _promptQueues.find(chatId);
    return it == _promptQueues.end() ? QList<AiPromptQueueItem>() : it->second;
}

qsizetype AiAssistantPromptQueue::queuedPromptCountForChat(const QString &chatId) const
{
    if (chatId.isEmpty())
        return 0;
    const auto it = _promptQueues.find(chatId);
    return it == _promptQueues.end() ? 0 : it->second.size();
}

QStringList AiAssistantPromptQueue::chatsWithQueuedPrompts() const
{
    // The ordered map keeps insertion order, so chats come out in the order their lists were
    // created. A chat whose list was erased and later refilled moves to the end.
    QStringList chats;
    for (const auto &[chatId, items] : _promptQueues) {
        if (!items.isEmpty())
            chats << chatId;
    }
    return chats;
}

bool AiAssistantPromptQueue::_hasQueuedPromptsAnywhere() const
{
    for (const auto &entry : _promptQueues) {
        if (!entry.second.isEmpty())
            return true;
    }
    return false;
}

qsizetype AiAssistantPromptQueue::queuedPromptCount() const
{
    return queuedPromptCountForChat(m_chat._selectedChatId.value_or(QString()));
}

bool AiAssistantPromptQueue::isSelectedChatQueuePending() const
{
    return queuedPromptCount() > 0;
}

bool AiAssistantPromptQueue::canQueueInSelectedChat() const
{
    if (!m_chat._selectedChatId || m_chat._selectedChatId->isEmpty())
        return false;
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(m_chat._selectedChatId);
    // Without a busy turn there is nothing to wait behind, so the chat does not take queued
    // prompts.
    return session && session->record().isBusy();
}

std::optional<QString> AiAssistantPromptQueue::editingQueuedPromptId() const
{
    // An edit begun in another chat stays open but is hidden here until that chat is selected
    // again.
    return isEditingQueuedPromptInSelectedChat() ? _editingQueuedPromptId : std::nullopt;
}

bool AiAssistantPromptQueue::isEditingQueuedPromptInSelectedChat() const
{
    return m_chat._selectedChatId && !m_chat._selectedChatId->isEmpty() && _isEditingQueuedPromptForChat(*m_chat._selectedChatId);
}

bool AiAssistantPromptQueue::_isEditingQueuedPromptForChat(const QString &chatId) const
{
    return _editingQueuedPromptChatId == chatId && _editingQueuedPromptId.has_value();
}

bool AiAssistantPromptQueue::_isComposerPromptEditForChat(const QString &chatId) const
{
    // True for either kind of edit the composer can hold for this chat: a queued prompt or a user
    // message.
    return _isEditingQueuedPromptForChat(chatId) || m_composer._isEditingUserMessageForChat(chatId);
}

// ---- Store and mirror -------------------------------------------------------------------------

QString AiAssistantPromptQueue::_promptQueueProjectOf(const QString &chatId) const
{
    // The recorded owner wins over the live turn, and the turn over the open project. With chat c1
    // recorded under p1, opening p2 still gives p1, so its prompts do not move to p2.
    const QString recorded = _promptQueueProjectIds.value(chatId);
    if (!recorded.isEmpty())
        return recorded;
    if (const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId)) {
        const QString own = session->record().projectId.value_or(QString()).trimmed();
        if (!own.isEmpty())
            return own;
    }
    return _promptQueueOpenProjectId();
}

void AiAssistantPromptQueue::_markPromptQueuesChanged(bool syncMachine)
{
    // Saves the whole state, not a difference: each affected project is written with the full set
    // of its non-empty lists. Callers must therefore change _promptQueues before they call this.
    const QString project = _promptQueueOpenProjectId();

    // A chat queued under another project (a background turn) keeps its
    // prompts under that project's key, so opening either project later
    // restores exactly its own queues.
    QStringList projects;
    if (!project.isEmpty())
        projects << project;
    // Owners are resolved once, before the first save, and the same answers group the lists and
    // replace the records below.
    QHash<QString, QString> owners;
    for (const auto &[chatId, items] : _promptQueues) {
        const QString owner = _promptQueueProjectOf(chatId);
        owners.insert(chatId, owner);
        if (!owner.isEmpty() && !projects.contains(owner))
            projects << owner;
    }
    // Brings in projects whose last list has just been erased. If c1 under p1 is removed while p2
    // is open, p1 is found only through its old record; it is then saved with no queues, where
    // otherwise its stored prompts would stay and come back on the next restore.
    for (auto it = _promptQueueProjectIds.cbegin(); it != _promptQueueProjectIds.cend(); ++it) {
        if (!it.value().isEmpty() && !projects.contains(it.value()))
            projects << it.value();
    }
    for (const QString &owner : projects) {
        AiPromptQueueStore::Queues queues;
        for (const auto &[chatId, items] : _promptQueues) {
            if (!items.isEmpty() && owners.value(chatId) == owner)
                queues.insert(chatId, items);
        }
        m_store.save(owner, queues);
    }
    // Chats without a list lose their record here, after the loop above has used it one last time.
    _promptQueueProjectIds = owners;

    // Started without waiting, after the local saves. With no project open nothing is published.
    if (syncMachine && !project.isEmpty())
        spawn(_publishPromptQueueHandoff(false), QStringLiteral("ControllerAiAssistant._publishPromptQueueHandoff"));
}

void AiAssistantPromptQueue::_restorePersistedPromptQueues(const QString &projectId)
{
    const QString project = projectId.trimmed();
    if (project.isEmpty())
        return;
    // What the machine held comes back with the queues, so that a prompt it
    // started while the app was closed is neither offered nor published again.
    if (!_handedOffPromptIds.contains(project)) {
        const QSet<QString> held = m_store.loadMachineHeldIds(project);
        if (!held.isEmpty())
            _handedOffPromptIds.insert(project, held);
    }
    const AiPromptQueueStore::Queues stored = m_store.load(project);
    // Chats that already have a list are passed over, so prompts queued in this session are not
    // replaced by the stored ones.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        restoreQueueOfChat(it.key(), it.value(), project);
}

bool AiAssistantPromptQueue::restoreQueueOfChat(const QString &chatId, const QList<AiPromptQueueItem> &items,
                                                const QString &projectId)
{
    if (chatId.isEmpty() || hasListForChat(chatId))
        return false;
    // The owner is recorded with the list, so the next save files it under this project whichever
    // one is open then. Nothing is saved or notified here.
    _promptQueues[chatId] = items;
    _promptQueueProjectIds.insert(chatId, projectId);
    return true;
}

void AiAssistantPromptQueue::_prunePromptQueuesForClosedTabs()
{
    if (_promptQueues.empty())
        return;
    const QString project = _promptQueueOpenProjectId();
    // Collected first and erased afterwards, because erasing inside the loop would invalidate its
    // iterator.
    QStringList closed;
    for (const auto &[chatId, items] : _promptQueues) {
        // A queue is dropped only if its tab is closed, it belongs to the open project and its
        // chat has no busy turn. Background chats of other projects keep theirs, as their tabs are
        // not expected in this list.
        if (m_chat._openChatTabIds.contains(chatId) || _promptQueueProjectOf(chatId) != project)
            continue;
        const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
        if (!session || !session->record().isBusy())
            closed << chatId;
    }
    for (const QString &chatId : closed)
        _promptQueues.erase(chatId);
    if (!closed.isEmpty())
        _markPromptQueuesChanged();
}

// ---- Editing the queue ------------------------------------------------------------------------

void AiAssistantPromptQueue::_removeQueuedPromptItem(const AiPromptQueueItem &item)
{
    // Goes by the item's own chat and not by the selected one, so it also works for a chat in the
    // background.
    const auto it = _promptQueues.find(item.chatId);
    if (it == _promptQueues.end())
        return;
    QList<AiPromptQueueItem> &items = _promptQueues[item.chatId];
    items.removeIf([&item](const AiPromptQueueItem &queued) { return queued.id == item.id; });
    // Emptied lists are erased, not kept. The reference above is invalid from here on.
    if (items.isEmpty())
        _promptQueues.erase(item.chatId);
    // Saves but does not notify; the caller does that once its own changes are complete.
    _markPromptQueuesChanged();
}

bool AiAssistantPromptQueue::enqueuePrompt(const QString &text, const std::optional<QString> &chatId)
{
    const QString outgoing = m_composer.composeOutgoingUserMessage(text.trimmed());
    // Emptiness is judged on the composed message, not on the typed text, and attachments alone
    // are enough.
    if (outgoing.trimmed().isEmpty() && m_composer._pendingAttachments.isEmpty())
        return false;
    const QString chat = chatId ? *chatId : m_chat._selectedChatId.value_or(QString());
    if (chat.isEmpty())
        return false;
    // Reports success without adding a second copy, and leaves the composer as it is.
    if (m_send._samePromptAlreadyWaiting(chat, outgoing))
        return true;
    // Checked before the composer is emptied: on false, the text, chips and attachments are all
    // still there for the caller.
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chat);
    if (!session || !session->record().isBusy())
        return false;

    m_composer._composerContextChips.clear();
    m_composer._composerContextChipsView.reset();
    // Taken before the clear below, since the queued item carries them from now on.
    const QList<ChatPendingAttachmentModel> attachments = m_composer._pendingAttachments;
    m_composer._pendingAttachments.clear();
    m_composer._invalidatePendingAttachmentsView();

    AiPromptQueueItem item;
    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    item.chatId = chat;
    item.text = outgoing;
    item.createdAt = QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs());
    item.attachments = attachments;
    _promptQueues[chat].append(item);
    // The chat's own turn names the project the prompt runs in.
    _promptQueueProjectIds.insert(chat, _promptQueueProjectOf(chat));
    _markPromptQueuesChanged();
    m_core._notifyUi();
    return true;
}

void AiAssistantPromptQueue::dropQueueOfChat(const QString &chatId)
{
    // Changes memory only. The stored copy stays until the project's next save.
    if (_promptQueues.erase(chatId) > 0)
        m_core._notifyUi();
}

bool AiAssistantPromptQueue::removeQueueOfChat(const QString &chatId, bool syncMachine)
{
    // Unlike dropQueueOfChat this saves and does not notify; syncMachine set to false keeps the
    // change from being published.
    if (_promptQueues.erase(chatId) == 0)
        return false;
    _markPromptQueuesChanged(syncMachine);
    return true;
}

qsizetype AiAssistantPromptQueue::removeQueuedPromptsWithText(const QString &chatId, const QString &text)
{
    // Both sides are trimmed, so " run tests " matches "run tests", and every duplicate goes.
    // Blank text removes nothing, which protects items that hold only attachments.
    const QString wanted = text.trimmed();
    const auto it = _promptQueues.find(chatId);
    if (wanted.isEmpty() || it == _promptQueues.end())
        return 0;
    QList<AiPromptQueueItem> &items = _promptQueues[chatId];
    const qsizetype removed =
        items.removeIf([&wanted](const AiPromptQueueItem &item) { return item.text.trimmed() == wanted; });
    if (removed == 0)
        return 0;
    if (items.isEmpty())
        _promptQueues.erase(chatId);
    _markPromptQueuesChanged();
    return removed;
}

void AiAssistantPromptQueue::_clearAllPromptQueues()
{
    // An edit of a queued prompt ends with its queue; the composer keeps
    // what it shows.
    _editingQueuedPromptId.reset();
    _editingQueuedPromptChatId.reset();
    if (_promptQueues.empty())
        return;
    // Nothing is saved here, so the stored queues remain and can be restored later.
    _promptQueues.clear();
    m_core._notifyUi();
}

void AiAssistantPromptQueue::removeQueuedPrompt(const QString &itemId)
{
    const qsizetype index = promptQueueIndexIn(_promptQueues, m_chat._selectedChatId, itemId);
    if (index < 0)
        return;
    const QString chatId = *m_chat._selectedChatId;
    // Noted before the cancel, which resets the id it is compared with.
    const bool wasEdited = _editingQueuedPromptId == itemId;
    // Cancelled without resuming. The resume waits until the item is gone, so it cannot meet the
    // prompt being removed.
    if (wasEdited)
        _cancelQueuedPromptEdit(false, false);
    QList<AiPromptQueueItem> &items = _promptQueues[chatId];
    items.removeAt(index);
    if (items.isEmpty())
        _promptQueues.erase(chatId);
    _markPromptQueuesChanged();
    m_core._notifyUi();
    if (wasEdited)
        _startResumeQueuedPromptsAfterEdit(chatId);
}

void AiAssistantPromptQueue::reorderQueuedPrompt(int oldIndex, int newIndex)
{
    if (!m_chat._selectedChatId || m_chat._selectedChatId->isEmpty())
        return;
    // The lookup comes first because operator[] would create an empty list for a chat that has
    // none. A refused reorder saves nothing.
    const auto it = _promptQueues.find(*m_chat._selectedChatId);
    if (it == _promptQueues.end()
        || !ListReorderHelper::reorderInPlace(_promptQueues[*m_chat._selectedChatId], oldIndex, newIndex))
        return;
    _markPromptQueuesChanged();
    m_core._notifyUi();
}

void AiAssistantPromptQueue::clearPromptQueue()
{
    if (!m_chat._selectedChatId || m_chat._selectedChatId->isEmpty())
        return;
    const QString chatId = *m_chat._selectedChatId;
    if (_isEditingQueuedPromptForChat(chatId))
        _cancelQueuedPromptEdit(false, false);
    // Notifies even with no list to erase, since the cancelled edit may have changed what the
    // composer shows.
    if (_promptQueues.erase(chatId) == 0) {
        m_core._notifyUi();
        return;
    }
    _markPromptQueuesChanged();
    m_core._notifyUi();
    // A version save held back for the queued turns may run now.
    spawn(m_turnStop._maybeFlushDeferredAssistantCloudSave(), QStringLiteral("clearPromptQueue"));
}

void AiAssistantPromptQueue::restoreQueuedPromptToComposer(const QString &itemId)
{
    const qsizetype index = promptQueueIndexIn(_promptQueues, m_chat._selectedChatId, itemId);
    if (index < 0)
        return;
    const QString chatId = *m_chat._selectedChatId;
    const AiPromptQueueItem item = _promptQueues[chatId].at(index);
    // There is nothing to edit in a blank item, so choosing it removes it.
    if (promptQueueItemIsBlank(item)) {
        removeQueuedPrompt(itemId);
        return;
    }
    AiAssistantComposer &composer = m_composer;
    // The item is already in the composer; loading it again would overwrite what has been typed
    // since.
    if (_isEditingQueuedPromptForChat(chatId) && _editingQueuedPromptId == itemId) {
        composer._requestComposerFocus();
        return;
    }
    if (composer._isEditingUserMessageForChat(chatId))
        composer._cancelUserMessageEdit(false);
    // Must come before the snapshot. Going from item A to item B, the cancel first hands back the
    // draft set aside for A, so the snapshot holds the user's own draft and not A's text.
    if (_isEditingQueuedPromptForChat(chatId))
        _cancelQueuedPromptEdit(false, false);

    _draftBeforeQueuedPromptEdit = composer._snapshotLiveComposerDraft();
    // Only the id and the chat are noted. The item keeps its place in the queue, and the commit
    // finds it again by id.
    _editingQueuedPromptId = itemId;
    _editingQueuedPromptChatId = chatId;
    composer._composerContextChips.clear();
    composer._composerContextChipsView.reset();
    composer._restoreComposerFromDraft(item.attachments, item.text.trimmed());
    m_core._notifyUi();
}

void AiAssistantPromptQueue::_cancelQueuedPromptEdit(bool notify, bool resumeQueue)
{
    if (!_editingQueuedPromptId)
        return;
    const QString chatId = _editingQueuedPromptChatId.value_or(QString());
    // Moved out of the member together with the reset of the ids, so a second cancel finds no edit
    // and cannot apply the draft twice.
    const std::optional<AiComposerDraft> draft = std::exchange(_draftBeforeQueuedPromptEdit, std::nullopt);
    _editingQueuedPromptId.reset();
    _editingQueuedPromptChatId.reset();
    if (!chatId.isEmpty())
        m_composer._applyReturnedComposerDraft(chatId, draft);
    if (notify)
        m_core._notifyUi();
    // Comes last, when the edit state is cleared and the chat no longer counts as being edited.
    if (resumeQueue && !chatId.isEmpty())
        _startResumeQueuedPromptsAfterEdit(chatId);
}

bool AiAssistantPromptQueue::_dropQueuedPromptEditOfChat(const QString &chatId)
{
    if (!_isEditingQueuedPromptForChat(chatId))
        return false;
    // Forgets the edit and its saved draft without giving the draft back to the composer, unlike
    // _cancelQueuedPromptEdit.
    _editingQueuedPromptId.reset();
    _editingQueuedPromptChatId.reset();
    _draftBeforeQueuedPromptEdit.reset();
    return true;
}

void AiAssistantPromptQueue::cancelComposerPromptEdit()
{
    AiAssistantComposer &composer = m_composer;
    // Ends one edit per call, the queued prompt's first.
    if (_editingQueuedPromptId)
        _cancelQueuedPromptEdit(true, true);
    else if (composer._editingUserMessageId)
        composer._cancelUserMessageEdit(true);
}

QCoro::Task<std::optional<QString>> AiAssistantPromptQueue::_commitQueuedPromptEditFromComposer(QString text)
{
    const QString chatId = _editingQueuedPromptChatId.value_or(QString());
    if (!_editingQueuedPromptId || chatId.isEmpty())
        co_return std::nullopt;
    const QString itemId = *_editingQueuedPromptId;
    AiAssistantComposer &composer = m_composer;
    // Text and attachments are taken while the composer still holds them; the clears further down
    // empty it.
    const QString newText = composer.composeOutgoingUserMessage(text.trimmed());
    const QList<ChatPendingAttachmentModel> newAttachments = composer._pendingAttachments;
    // The edit ends whether or not the item is still queued. If it has gone, the return below
    // leaves the composer's content standing.
    _editingQueuedPromptId.reset();
    _editingQueuedPromptChatId.reset();
    _draftBeforeQueuedPromptEdit.reset();

    const qsizetype index = promptQueueIndexIn(_promptQueues, chatId, itemId);
    if (index < 0)
        co_return std::nullopt;
    QList<AiPromptQueueItem> &items = _promptQueues[chatId];
    if (!newText.trimmed().isEmpty() || !newAttachments.isEmpty()) {
        // Replaced in place, so the prompt keeps its turn in the order. Emptying both text and
        // attachments removes the item instead, and the list too if it was the last one.
        items[index] = items.at(index).copyWith(newAttachments, newText);
    } else {
        items.removeAt(index);
        if (items.isEmpty())
            _promptQueues.erase(chatId);
    }
    m_chat._clearLiveComposerDraft();
    composer._composerDrafts.clear(chatId);
    _markPromptQueuesChanged();
    m_core._notifyUi();
    // The edit has ended: a run the machine started meanwhile is followed.
    _startResumeQueuedPromptsAfterEdit(chatId);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AiAssistantPromptQueue::_commitQueuedPromptEditAndSend(QString text)
{
    // Copied first, because the commit resets the member.
    const std::optional<QString> itemId = _editingQueuedPromptId;
    // The object may be destroyed while the commit is awaited, so the token is tested before any
    // member is used again.
    const std::weak_ptr<bool> alive = m_alive;
    QCoro::Task<std::optional<QString>> commit = _commitQueuedPromptEditFromComposer(std::move(text));
    std::optional<QString> refused = co_await std::move(commit);
    if (refused || !itemId || alive.expired())
        co_return refused;
    // The edited prompt goes out as "send now" sends it: a turn still
    // running in its chat is stopped first, never answered twice at once.
    QCoro::Task<std::optional<QString>> sending = sendQueuedPromptNow(*itemId);
    co_return co_await std::move(sending);
}

// ---- Send now -----------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AiAssistantPromptQueue::sendQueuedPromptNow(QString itemId)
{
    if (!m_chat._selectedChatId || m_chat._selectedChatId->isEmpty())
        co_return QStringLiteral("Start a conversation to send a message.");
    // Fixed for the whole call: the user may select another chat during one of the awaits below.
    const QString chatId = *m_chat._selectedChatId;
    AiAssistantSend &send = m_send;
    AiAssistantComposer &composer = m_composer;
    AiAssistantCore &core = m_core;

    // Sending the item under edit commits the composer's text first, so the edited wording goes
    // out and not the queued one.
    if (_editingQueuedPromptId == itemId) {
        QCoro::Task<std::optional<QString>> commit = _commitQueuedPromptEditFromComposer(composer._promptText);
        std::optional<QString> refused = co_await std::move(commit);
        if (refused)
            co_return refused;
    }

    // Looked up only now, because the commit may have removed an emptied item.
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
    if (const std::shared_ptr<TurnSession> session = core._turnOrNull(chatId); session
        && (session->record().isStreaming || session->record().isActiveTurn || session->record().agentTurnCompleter)) {
        QCoro::Task<void> interrupt = m_turnStop._abortChatTurnForUserInterrupt(chatId);
        // Awaited, so the old turn's stop has run before the new prompt is sent.
        co_await std::move(interrupt);
    }
    // Both resets come after the stop and before the send, and run even when no turn had to be
    // stopped.
    core._clearUserAbortedTurn(chatId);
    m_delivery._resetTurnFinishGuards(chatId);

    // Another send-now of the same item, or a removal, may have run meanwhile.
    const qsizetype at = promptQueueIndexIn(_promptQueues, chatId, itemId);
    if (at < 0)
        co_return kQueuedPromptNotFound;
    // A copy, since the removal destroys the list's element while its text and attachments are
    // still needed.
    const AiPromptQueueItem item = _promptQueues[chatId].at(at);
    // Removed before the send is awaited: a second send-now of the same item then finds nothing
    // and reports it as not found.
    _removeQueuedPromptItem(item);
    // Attachments reach the send through the composer, the text as an argument.
    composer._setComposerPendingAttachments(item.attachments);
    core._notifyUi();
    QCoro::Task<std::optional<QString>> sending = send.sendPrompt(item.text, true);
    const std::optional<QString> refused = co_await std::move(sending);
    if (refused) {
        // The prompt has left the queue; the composer keeps it so that
        // nothing the user wrote is lost.
        const QString typed = composer._promptText.trimmed();
        // The refused prompt goes in front of anything typed meanwhile: "fix a" and typed "then b"
        // become two paragraphs in that order. With nothing typed it stands alone.
        composer._promptText = typed.isEmpty() ? item.text : item.text + QStringLiteral("\n\n") + typed;
        composer._persistLiveComposerDraftToSelectedChat();
        composer._requestComposerFocus();
    }
    co_return refused;
}

} // namespace orvane
