/*
 * Looks up, stores and prepares the messages in `_messages`, the transcript of the selected chat.
 * Lookups by uid go through an index that `_indexOfMessageUid` builds on demand and `_messageById`
 * only reads. A message goes to Firestore through a time-limited coroutine, which patches the list
 * afterwards only if its chat is still selected. Whole lists go through one gate,
 * `_mayReplaceLocalTranscript`, before they reach the memory snapshot, the first-paint store and
 * the local transcript store, together with their question answers. While `_transcriptRestoring`
 * is set, no snapshot is stored from `_messages` and no answers are rebuilt from it.
 */
#include "app/ai/controller/ai_assistant_transcript.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_chat_selection.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/markup/ai_protected_paths_helper.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/remote/ai_chat_first_paint_store.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/ai_chat_transcript_restore_helper.h"
#include "app/platform/get_storage_helper.h"
#include "app/remote/message_firestore_persistence_helper.h"

namespace orvane {
namespace {

// Every change replaces the list, and the index keeps the indexed list
// alive, so the buffer tells whether the index is stale.
bool transcriptIndexIsCurrent(const std::optional<QList<MessageModel>> &source,
                              const std::optional<QHash<QString, qint64>> &byId, const QList<MessageModel> &messages)
{
    // Comparing pointers is enough because QList shares its buffer: the copy in `source` keeps
    // that buffer allocated, so a new list cannot reuse its address, and a write through
    // `_messages` detaches to another one.
    return source && byId && source->constData() == messages.constData() && source->size() == messages.size();
}

} // namespace

AiAssistantTranscript::AiAssistantTranscript(const AiAssistantCore &core, const AiChatSelection &chats)
    : m_core(core), m_chats(chats)
{
}

// Returns a copy, and leaves a stale index as it is. With duplicate uids both paths give the first
// message, since the index keeps first positions.
std::optional<MessageModel> AiAssistantTranscript::_messageById(const QString &messageId) const
{
    // Built for this very list, the id index answers at once; the list is
    // walked only when nothing has read it by id since it changed.
    if (transcriptIndexIsCurrent(_messageIndexSource, _messageIndexById, _messages)) {
        const auto it = _messageIndexById->constFind(messageId);
        if (it == _messageIndexById->cend())
            return std::nullopt;
        return _messages.at(qsizetype(it.value()));
    }
    for (const MessageModel &message : _messages) {
        if (message.uid == messageId)
            return message;
    }
    return std::nullopt;
}

// Walks from the back, so the last assistant entry in list order wins, even when user messages
// follow it.
std::optional<QString> AiAssistantTranscript::latestAssistantMessageId() const
{
    for (qsizetype i = _messages.size() - 1; i >= 0; --i) {
        if (_messages.at(i).role == MessageRole::assistant)
            return _messages.at(i).uid;
    }
    return std::nullopt;
}

// Gives none when the turn has no pending user message or that message is not in `_messages`. A
// message of blanks gives an empty string instead, so callers can tell the two apart.
std::optional<QString> AiAssistantTranscript::_activeTurnUserMessageText(const TurnScope &scope) const
{
    const std::optional<QString> &pending = m_core._turn(scope).record().pendingTurnUserMessageId;
    if (!pending)
        return std::nullopt;
    const std::optional<MessageModel> message = _messageById(*pending);
    if (!message)
        return std::nullopt;
    return message->content.trimmed();
}

// A bound turn that carries its own context list keeps using it, whatever `_messages` holds by
// then. Without such a list the turn sees `_messages`.
QList<MessageModel> AiAssistantTranscript::_agentContextMessages(const TurnScope &scope) const
{
    const std::shared_ptr<TurnSession> bound = m_core._boundTurn(scope);
    if (bound && bound->record().agentContextMessages)
        return *bound->record().agentContextMessages;
    return _messages;
}

bool AiAssistantTranscript::isSelectedChatRestorePending() const
{
    const std::optional<QString> selected = m_chats.selectedChatId();
    if (!selected || selected->isEmpty())
        return false;
    // An empty list alone does not mean that loading goes on: a stored chat without messages stops
    // being pending once its id is in `_firstLoadDoneChatIds`. Drafts and chats being deleted
    // never count as pending.
    return !m_chats.isDraftChat(*selected) && !m_chats.isPendingDeleteChat(*selected) && _messages.isEmpty()
           && !_firstLoadDoneChatIds.contains(*selected);
}

// The message is taken by value so that it outlives the caller's copy while the coroutine is
// suspended. A chat without a messages path ends it silently; a timeout or a failed save throws.
QCoro::Task<void> AiAssistantTranscript::_persistMessageModelToFirestore(MessageModel message)
{
    const std::optional<QString> path = m_core._messagesPathForChat(message.chatId);
    if (!path || path->isEmpty())
        co_return;
    // The save goes on after the limit; its late result is dropped.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    QCoro::Task<std::optional<MessageFirestoreSaveResult>> limited =
        waitAtMost(MessageFirestorePersistenceHelper::saveMessage(*path, message), kMessageSaveLimitMs);
    std::optional<MessageFirestoreSaveResult> saved = co_await std::move(limited);
    // The chat's window may have closed meanwhile; the save itself landed.
    if (!*alive)
        co_return;
    // An empty optional means the time limit passed, not that the save failed, hence the separate
    // error kind.
    if (!saved)
        throw OrvaneError(OrvaneError::Kind::Timeout, QStringLiteral("Firestore message persist exceeded 20s"));
    if (!saved->ok)
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("Could not persist chat message ") + message.uid);

    // Done before the selection test, because the chat's last message time counts even when
    // another chat is now shown.
    if (m_controller)
        m_controller->chat()._rememberLastMessageAt(message.createdAt, message.chatId);
    // The selection may have changed during the wait, and `_messages` would then hold another
    // chat's list.
    if (!_isSelected(message.chatId))
        co_return;
    const qsizetype index = _indexOfMessageUid(message.uid);
    if (index < 0)
        co_return;
    // The change is made on a copy that detaches, so the uid index sees a new buffer and is
    // rebuilt at the next `_indexOfMessageUid`.
    QList<MessageModel> next = _messages;
    next[index].overflowNextPartId = saved->overflowNextPartId;
    _messages = next;
}

void AiAssistantTranscript::_storeMessageSnapshotForChat(const QString &chatId, bool flushDisk)
{
    if (_transcriptRestoring)
        return;
    _persistLocalTranscript(chatId, flushDisk, _messages);
}

void AiAssistantTranscript::_storeMessageSnapshotForSelectedChat()
{
    const std::optional<QString> selected = m_chats.selectedChatId();
    if (!selected)
        return;
    // The file write of the local store is the debounced one.
    _storeMessageSnapshotForChat(*selected);
}

bool AiAssistantTranscript::_mayReplaceLocalTranscript(const QString &chatId, const QList<MessageModel> &messages) const
{
    if (chatId.isEmpty() || messages.isEmpty() || m_chats.isPendingDeleteChat(chatId))
        return false;
    // A list that holds another chat's message is never that chat's copy.
    for (const MessageModel &message : messages) {
        // Messages with an empty chat id are let through; only a different, non-empty id rejects
        // the list.
        if (!message.chatId.isEmpty() && message.chatId != chatId)
            return false;
    }
    return AiChatTranscriptRestoreHelper::shouldReplaceLocalTranscript(
        AiChatMessageSnapshotCache::instance().peek(chatId), messages);
}

void AiAssistantTranscript::_persistLocalTranscript(const QString &chatId, bool flush,
                                                    const QList<MessageModel> &messages)
{
    // The gate must run before the `put` below, since it compares the list with the snapshot
    // cached so far.
    if (!_mayReplaceLocalTranscript(chatId, messages))
        return;
    AiChatMessageSnapshotCache::instance().put(chatId, messages);
    _firstPaintStore().saveLastUser(chatId, messages);

    // Without a foreground project the memory snapshot and first-paint entry are still updated;
    // only the local transcript store is skipped.
    const QString projectId = m_chats.foregroundProjectId().value_or(QString());
    if (projectId.isEmpty())
        return;
    const QMap<QString, QString> answers = _questionAnswersForMessages(messages);
    AiChatLocalTranscriptStore &store = AiChatLocalTranscriptStore::instance();
    // Even a flush does not block: the save is spawned, so it may still be running when this
    // returns.
    if (flush)
        spawn(store.saveNow(chatId, messages, projectId, answers), QStringLiteral("AiAssistantTranscript.saveNow"));
    else
        store.saveDebounced(chatId, messages, projectId, answers);
}

QMap<QString, QString> AiAssistantTranscript::_questionAnswersForMessages(const QList<MessageModel> &messages) const
{
    QMap<QString, QString> answers;
    if (messages.isEmpty() || !_questionAnswers || _questionAnswers->isEmpty())
        return answers;
    QSet<QString> ids;
    for (const MessageModel &message : messages) {
        if (!message.uid.isEmpty())
            ids.insert(message.uid);
    }
    for (auto it = _questionAnswers->cbegin(); it != _questionAnswers->cend(); ++it) {
        // The text before the first colon is the message uid: "m1:q2" has its colon at 2 and
        // yields "m1". A key without a colon gives -1 and ":q2" gives 0, so both are skipped, as
        // are blank answers.
        const qsizetype colon = it.key().indexOf(QLatin1Char(':'));
        if (colon <= 0 || !ids.contains(it.key().left(colon)) || it.value().trimmed().isEmpty())
            continue;
        answers.insert(it.key(), it.value());
    }
    return answers;
}

// ---- Shared pieces -----------------------------------------------------------------

bool AiAssistantTranscript::_isSelected(const QString &chatId) const
{
    const std::optional<QString> selected = m_chats.selectedChatId();
    return selected && *selected == chatId;
}

bool AiAssistantTranscript::_stillCurrent(qint64 generation, const QString &chatId) const
{
    // Meant for results of work begun earlier: an older generation fails even if the same chat is
    // selected.
    return _transcriptGeneration == generation && _isSelected(chatId);
}

// Call only once `m_controller` is set; it is dereferenced here without the null test other
// methods make.
AiAssistantCore &AiAssistantTranscript::_core() const { return m_controller->core(); }

AiChatFirstPaintStore AiAssistantTranscript::_firstPaintStore() const
{
    // The controller's own key-value store, so that a second controller over
    // another store never reads this one's entries.
    return AiChatFirstPaintStore(m_controller ? m_controller->chat().storage() : GetStorageHelper::instance());
}

qsizetype AiAssistantTranscript::_indexOfMessageUid(const QString &messageId)
{
    if (messageId.isEmpty())
        return -1;
    if (!transcriptIndexIsCurrent(_messageIndexSource, _messageIndexById, _messages)) {
        QHash<QString, qint64> byId;
        byId.reserve(_messages.size());
        for (qsizetype i = 0; i < _messages.size(); ++i) {
            // The first position wins for a repeated uid: a, b, a gives a=0 and b=1, matching the
            // linear search in `_messageById`.
            if (!byId.contains(_messages.at(i).uid))
                byId.insert(_messages.at(i).uid, i);
        }
        // Source and map must be replaced together, as the currency check trusts the map whenever
        // the source matches the list.
        _messageIndexSource = _messages;
        _messageIndexById = std::move(byId);
    }
    const auto it = _messageIndexById->constFind(messageId);
    return it == _messageIndexById->cend() ? -1 : qsizetype(it.value());
}

// ---- Question answers -------------------------------------------------------------------

void AiAssistantTranscript::_mergeQuestionAnswers(const QMap<QString, QString> &answers)
{
    if (m_controller)
        m_controller->questions().mergeAnswers(answers);
}

void AiAssistantTranscript::_rehydrateQuestionAnswersFromMessages()
{
    if (!m_controller || _messages.isEmpty() || _transcriptRestoring)
        return;
    m_controller->questions().rehydrateAnswers(AiChatDisplayHelper::questionAnswersFromHistory(_messages));
}

// ---- Display parses -------------------------------------------------------------------

void AiAssistantTranscript::_prefetchRecentAssistantDisplayParses(const std::optional<QList<MessageModel>> &messages)
{
    const QList<MessageModel> &list = messages ? *messages : _messages;
    const std::optional<QString> projectTypeId = m_core._selectedProjectTypeId();
    int asked = 0;
    // Blank assistant messages do not use up the limit of two: with replies "x", "y", "" and "z",
    // oldest first, "z" and "y" are prefetched.
    for (qsizetype i = list.size() - 1; i >= 0 && asked < 2; --i) {
        const MessageModel &message = list.at(i);
        if (message.role != MessageRole::assistant || message.content.trimmed().isEmpty())
            continue;
        QList<QPair<QString, QString>> baselines;
        for (auto it = message.fileBaselines.cbegin(); it != message.fileBaselines.cend(); ++it)
            baselines.append({it.key(), it.value()});
        // The baselines pass through the protected-paths filter before they reach the display
        // cache.
        AiMessageDisplayCache::instance().prefetch({}, AiProtectedPathsHelper::filterFileMap(baselines), message.uid,
                                                   projectTypeId, message.content);
        ++asked;
    }
}


} // namespace orvane
