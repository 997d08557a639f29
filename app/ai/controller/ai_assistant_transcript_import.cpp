/*
 * Reads a chat's message documents from the store, builds messages from them and merges these with
 * what is on screen; it also deletes single messages. An import fetches the documents page by
 * page, rebuilds the records into `_restoredMessages`, and _publishMergedChatMessages combines
 * that list with `_messages`, notifies the UI and refreshes the local copies. The import tests
 * generation, selection and the alive flag again after its waits, since the chat or the assistant
 * may be gone by then. `_deletedMessageIds` links the two halves: a delete adds the id first, and
 * the merge leaves that message out for as long as the id is kept.
 */
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_transcript.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_chat_selection.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/ai_chat_transcript_restore_helper.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/message_firestore_overflow_helper.h"
#include "app/remote/message_firestore_persistence_helper.h"

#include <QHash>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace orvane {
namespace {

// How long the hydrate state is held after the last notification of _runHydrateHeavySideEffects.
constexpr qint64 kImportHeavySettleMs = 250;

// Documents with this field set to true are left out of the message query; the fallback query also
// sorts by it.
const QString kImportOverflowField = QStringLiteral("isOverflowPart");

// A document without the field gives an empty string, which the merge treats as having no id.
QString importDocUid(const QVariantMap &doc) { return doc.value(QStringLiteral("uid")).toString(); }

// One message document that cannot be read must not cost the chat the rest
// of its transcript: it is left out and named in the log.
QList<QVariantMap> importReadableMessageDocs(const QList<QVariantMap> &docs)
{
    QList<QVariantMap> readable;
    readable.reserve(docs.size());
    for (const QVariantMap &doc : docs) {
        try {
            // Called only to see whether it throws. The result is dropped and the document itself
            // is kept, because the loaders that follow take documents.
            MessageModel::fromMap(doc, false);
            readable.append(doc);
        } catch (...) {
            AiAssistantCore::logFailure(QStringLiteral("_rebuildMessageModelsFromFirestore"),
                                        QStringLiteral("skipped unreadable message ") + importDocUid(doc)
                                            + QStringLiteral(": ") + errorText(std::current_exception()));
        }
    }
    return readable;
}

void importLogWithStack(const QString &operation, const std::exception_ptr &error)
{
    log(QStringLiteral("ControllerAiAssistant.") + operation + QStringLiteral(": ")
        + errorWithStack(errorText(error)));
}

} // namespace

// ---- Import --------------------------------------------------------------------------

QCoro::Task<void> AiAssistantTranscript::_importMessagesFromFirestoreOnce(QString chatId, QString messagesPath)
{
    // A second request for a chat that is already being imported ends here, before the mark is
    // touched, so the running import keeps its own mark.
    if (chatId.isEmpty() || messagesPath.isEmpty() || m_chats.isPendingDeleteChat(chatId)
        || _storeImportInFlightChatIds.contains(chatId))
        co_return;
    _storeImportInFlightChatIds.insert(chatId);
    // The assistant may be gone when a read ends: then nothing of it is
    // touched, its marks went with it.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    try {
        QCoro::Task<QList<QVariantMap>> ordered = _fetchAllPrimaryMessageDocsDesc(messagesPath);
        QList<QVariantMap> docs = co_await std::move(ordered);
        if (!*alive)
            co_return;
        if (docs.isEmpty()) {
            // Documents without "createdAt" never match a query ordered by it.
            QCoro::Task<QList<QVariantMap>> unordered = _fetchAllPrimaryMessageDocsDesc(messagesPath, false);
            // Runs only when the ordered read gave nothing, so other chats pay for one query.
            docs = co_await std::move(unordered);
            if (!*alive)
                co_return;
        }
        // The user may have left the chat during the read. The documents are then ignored, but the
        // code still falls through to the end, where the in-flight mark is removed.
        if (_isSelected(chatId) && !m_chats.isPendingDeleteChat(chatId)) {
            if (docs.isEmpty()) {
                // Remembers that the store has no messages, so that _loadMessagesForSelectedChat
                // shows the chat as empty next time instead of loading.
                _firstLoadDoneChatIds.insert(chatId);
                _isLoadingMessages = false;
                _core()._notifyUi();
            } else {
                QCoro::Task<void> rebuild = _rebuildMessageModelsFromFirestore(docs);
                co_await std::move(rebuild);
                if (!*alive)
                    co_return;
                // The rebuild waits too, so the selection is tested once more; without this,
                // another chat's visible messages could be stored under this id.
                if (_isSelected(chatId) && !m_chats.isPendingDeleteChat(chatId)) {
                    // Documents were found, so the mark for an empty chat must go. With it, a
                    // later load that starts with an empty screen would stop before the import.
                    _firstLoadDoneChatIds.remove(chatId);
                    _storeMessageSnapshotForChat(chatId, true);
                }
            }
        }
    } catch (...) {
        importLogWithStack(QStringLiteral("_importMessagesFromFirestoreOnce"), std::current_exception());
        if (!*alive)
            co_return;
        // Loading ends after a failure as well, but only for the chat on screen; for another chat
        // the flag is not this import's to change.
        if (_isSelected(chatId)) {
            _isLoadingMessages = false;
            _core()._notifyUi();
        }
    }
    // Reached after success, after a failure and when the chat was left. The returns after a wait
    // above happen only when the assistant is gone. A mark left behind would shut the chat out of
    // later imports.
    _storeImportInFlightChatIds.remove(chatId);
}

QCoro::Task<QList<QVariantMap>> AiAssistantTranscript::_fetchAllPrimaryMessageDocsDesc(QString messagesPath,
                                                                                       bool includeCreatedAtOrder)
{
    ConditionsPageOptions options;
    // The fallback sorts by the filtered field alone, ascending, so that documents without a
    // creation time can be found.
    options.orderings = includeCreatedAtOrder ? MessageFirestorePersistenceHelper::primaryMessageQueryOrderings()
                                              : QList<QueryDescending>{{kImportOverflowField, false}};
    const QList<QueryCondition> conditions{{kImportOverflowField, true, QueryType::isNotEqualTo}};
    QList<QVariantMap> gathered;
    // Reads on until a page is missing, empty or has nothing after it. If two full pages are
    // followed by a short last one, the loop makes three reads and gathers all three.
    for (;;) {
        QCoro::Task<std::optional<FirestorePageResult>> reading = CRUDFirestore::instance().getDocumentsConditionsPage(
            messagesPath, conditions, CRUDFirestore::kPageSize, options);
        const std::optional<FirestorePageResult> page = co_await std::move(reading);
        if (!page || page->docs.isEmpty())
            break;
        gathered.append(page->docs);
        if (!page->hasMore)
            break;
        // The next query continues behind the last document; without this it would return the same
        // page again.
        options.startAfter = page->lastDocument;
    }
    // The fallback query does not come back in time order, so the result is sorted here for both
    // queries. The rebuild relies on newest first.
    const QList<QVariantMap> primary = AiAssistantCore::_primaryMessageDocs(gathered);
    co_return MessageFirestorePersistenceHelper::sortPrimaryMessageDocsByCreatedAtDesc(primary);
}

// ---- Rebuild ---------------------------------------------------------------------------

QCoro::Task<void> AiAssistantTranscript::_rebuildMessageModelsFromFirestore(QList<QVariantMap> docs)
{
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    try {
        QCoro::Task<void> rebuild = _rebuildMessageModelsFromFirestoreImpl(std::move(docs));
        co_await std::move(rebuild);
    } catch (...) {
        // The failure ends here and is not passed on to the import, which goes on with its own
        // checks.
        importLogWithStack(QStringLiteral("_rebuildMessageModelsFromFirestore"), std::current_exception());
        if (!*alive)
            co_return;
        // Otherwise a rebuild that failed before publishing would leave the chat loading.
        if (_isLoadingMessages) {
            _isLoadingMessages = false;
            _core()._notifyUi();
        }
    }
}

QCoro::Task<void> AiAssistantTranscript::_rebuildMessageModelsFromFirestoreImpl(QList<QVariantMap> docs)
{
    // Both are fixed before the first wait and identify the chat these documents are for; results
    // are dropped when either has changed.
    const qint64 generation = _transcriptGeneration;
    const std::optional<QString> chatId = m_chats.selectedChatId();
    _storeMessageDocs = docs;
    const QList<QVariantMap> primary = AiAssistantCore::_primaryMessageDocs(docs);
    // Only the readable documents are built into messages, while `primary` goes on to the merge.
    // An unreadable document therefore still counts as present in the store when the deleted ids
    // are trimmed.
    const QList<QVariantMap> readable = importReadableMessageDocs(primary);
    const std::optional<QString> path = m_core._activeMessagesPath();
    // The records are built over several turns of the event loop, which
    // the assistant may not live through.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    const auto stillCurrent = [this, alive, generation, chatId] {
        // `*alive` is tested first, so no member is read after the assistant has ended.
        return *alive && _transcriptGeneration == generation && m_chats.selectedChatId() == chatId;
    };

    QList<MessageModel> newestFirst;
    if (path && !path->isEmpty()) {
        // The user's latest prompt shows before older records are built and
        // split messages joined.
        auto progress = [this, stillCurrent, chatId, generation, primary](const QList<MessageModel> &partial) {
            // An early paint is for an empty screen only. Once a message shows, later progress
            // calls change nothing and the full result follows at the end.
            if (!stillCurrent() || !_messages.isEmpty())
                return;
            const MessageModel *pick = nullptr;
            // Takes the first user message of the partial list, else its first message. From a
            // reply a2, a prompt u2 and a reply a1, in that order, u2 is shown.
            for (const MessageModel &message : partial) {
                if (message.role == MessageRole::user) {
                    pick = &message;
                    break;
                }
            }
            if (!pick && !partial.isEmpty())
                pick = &partial.first();
            // The last argument is false because this is a single message: with true, the fragment
            // would be stored as the chat's local copy.
            if (pick)
                _applyNewestFirst({*pick}, chatId, generation, primary, false);
        };
        QCoro::Task<QList<MessageModel>> loading =
            MessageFirestorePersistenceHelper::loadMessagesProgressive(*path, progress, readable);
        newestFirst = co_await std::move(loading);
        if (!stillCurrent())
            co_return;
    } else {
        // Nothing is waited for on this path, so the alive flag need not be asked again.
        newestFirst = MessageFirestorePersistenceHelper::mapPrimaryMessages(readable);
        if (_transcriptGeneration != generation)
            co_return;
    }
    if (m_chats.selectedChatId() == chatId) {
        _applyNewestFirst(newestFirst, chatId, generation, primary, true);
        spawn(m_controller->projectFiles()._maybeBackfillArtifactsFromHistory(),
              QStringLiteral("ControllerAiAssistant._maybeBackfillArtifactsFromHistory"));
    }
}

void AiAssistantTranscript::_applyNewestFirst(const QList<MessageModel> &newestFirst,
                                              const std::optional<QString> &chatId, qint64 generation,
                                              const QList<QVariantMap> &primaryDocs, bool runHeavySideEffects)
{
    QList<MessageModel> oldestFirst;
    oldestFirst.reserve(newestFirst.size());
    // Walked from the back: m3, a record without id and m1 become m1, m3.
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        if (!it->uid.isEmpty())
            oldestFirst.append(*it);
    }
    // The merge reads its stored side from this member, so it is set before the call. An early
    // paint leaves one message here, and the final call replaces it with the full list.
    _restoredMessages = oldestFirst;
    _publishMergedChatMessages(chatId, generation, primaryDocs, runHeavySideEffects);
}

// ---- Merge and publish ---------------------------------------------------------------------

void AiAssistantTranscript::_putRicherMessage(tsl::ordered_map<QString, MessageModel> &byId,
                                              const MessageModel &message)
{
    // A record without id cannot be matched with another copy, and several of them would fall
    // together under one empty key.
    if (message.uid.isEmpty())
        return;
    // A replacement keeps the place of the first insertion, so the order in the map does not
    // depend on which copy wins. The map's iterators give read-only access to the value, hence
    // `value()` for the write.
    auto it = byId.find(message.uid);
    if (it == byId.end())
        byId.insert({message.uid, message});
    else if (it->second.yieldsTo(message, false))
        it.value() = message;
}

bool AiAssistantTranscript::_sameMessageList(const QList<MessageModel> &a, const QList<MessageModel> &b)
{
    // Two QLists that share their data have the same data pointer, so an unchanged copy is
    // recognised without comparing messages.
    if (&a == &b || (a.constData() == b.constData() && a.size() == b.size()))
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const MessageModel &x = a.at(i);
        const MessageModel &y = b.at(i);
        if (&x == &y)
            continue;
        // Content is compared by length to keep this cheap: a reply that grew from 120 to 180
        // characters differs. The merge publishes only on a difference, so a further field that
        // has to repaint the screen must be added here.
        if (x.uid != y.uid || x.role != y.role || x.content.size() != y.content.size()
            || x.overflowNextPartId != y.overflowNextPartId || x.assistantDeliveryStatus != y.assistantDeliveryStatus
            || x.assistantStopReason != y.assistantStopReason || x.replyForm != y.replyForm)
            return false;
    }
    return true;
}

QList<MessageModel> AiAssistantTranscript::_upsertAssistantMessage(const MessageModel &message,
                                                                  const QList<MessageModel> &transcript)
{
    for (qsizetype i = 0; i < transcript.size(); ++i) {
        const MessageModel &stored = transcript.at(i);
        if (stored.uid != message.uid)
            continue;
        // The stored copy stays, and the list is handed back unchanged.
        if (!stored.yieldsTo(message, true))
            return transcript;
        // Works on a copy, so the caller's transcript is left as it was.
        QList<MessageModel> next = transcript;
        MessageModel replaced = message;
        // The transcript is sorted by creation time, so a new time could move the reply away from
        // its prompt.
        replaced.createdAt = stored.createdAt;
        next[i] = replaced;
        return next;
    }
    // A new reply goes to the end without sorting.
    QList<MessageModel> next = transcript;
    next.append(message);
    return next;
}

// Takes the stored side from `_restoredMessages` and the shown side from `_messages`, and keeps
// one copy per id. Without a chat id only the generation is tested.
void AiAssistantTranscript::_publishMergedChatMessages(const std::optional<QString> &chatId, qint64 generation,
                                                       const QList<QVariantMap> &primaryDocs,
                                                       bool runHeavySideEffects)
{
    if (generation != _transcriptGeneration || (chatId && !_isSelected(*chatId)))
        return;
    QSet<QString> storedIds;
    for (const QVariantMap &doc : primaryDocs) {
        const QString uid = importDocUid(doc);
        if (!uid.isEmpty())
            storedIds.insert(uid);
    }
    // An id is kept only while its document is still in the store. With deleted a, b and stored b,
    // c just b remains: a can no longer come back, b still could.
    _deletedMessageIds.intersect(storedIds);

    // The list just rebuilt goes in first, so on equal length the stored copy stays.
    tsl::ordered_map<QString, MessageModel> byId;
    for (const MessageModel &message : std::as_const(_restoredMessages))
        _putRicherMessage(byId, message);
    // Visible messages that the store does not have yet, such as a prompt just sent, stay in the
    // transcript this way.
    for (const MessageModel &message : std::as_const(_messages)) {
        if (!_deletedMessageIds.contains(message.uid))
            _putRicherMessage(byId, message);
    }
    QList<MessageModel> merged;
    merged.reserve(qsizetype(byId.size()));
    // The stored list was added above without this test, so this is where a deleted message whose
    // document still exists is left out.
    for (const auto &entry : byId) {
        if (!_deletedMessageIds.contains(entry.first))
            merged.append(entry.second);
    }
    // Messages of one millisecond (a prompt and its instant reply) come back
    // from the store in no fixed order. Time alone would let a reply land
    // before its prompt, which then reads as unanswered: ties keep the order
    // on screen, then put a prompt before a reply, then the stored order.
    QHash<QString, qsizetype> shownAt;
    shownAt.reserve(_messages.size());
    // Positions are taken from the list on screen before it is replaced below.
    for (qsizetype i = 0; i < _messages.size(); ++i)
        shownAt.insert(_messages.at(i).uid, i);
    // A message not on screen gets the largest position, so on a tie it comes after those shown.
    // If a prompt and its reply share one time and neither is shown, they rank (max, 0) and (max,
    // 1), and the prompt comes first.
    const auto tieRank = [&shownAt](const MessageModel &message) {
        return std::pair(shownAt.value(message.uid, std::numeric_limits<qsizetype>::max()),
                         message.role == MessageRole::user ? 0 : 1);
    };
    // The stable sort leaves messages with equal time and rank in map order, which is the stored
    // order.
    std::stable_sort(merged.begin(), merged.end(), [&tieRank](const MessageModel &a, const MessageModel &b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        return tieRank(a) < tieRank(b);
    });
    // Has to follow the sort, because only then do duplicate turns stand next to each other.
    merged = AiChatTranscriptRestoreHelper::collapseAdjacentDuplicateUserTurns(merged);

    const bool changed = !_sameMessageList(merged, _messages);
    if (changed)
        _messages = merged;
    // Read before the flag is cleared: when loading ends the UI must be told, even if the messages
    // are the same.
    const bool wasLoading = _isLoadingMessages;
    _isLoadingMessages = false;
    if (changed || wasLoading) {
        if (runHeavySideEffects && !merged.isEmpty())
            _prefetchRecentAssistantDisplayParses();
        _core()._notifyUi();
    }
    // An empty chat has nothing left to fill in, so the hydrate ends now rather than after the
    // frames and the pause below.
    if (merged.isEmpty() && wasLoading)
        _endTranscriptHydrate();
    // Also runs when the screen did not change, so the local copy and the chat's last message time
    // follow the store. An early paint skips it.
    if (runHeavySideEffects && !merged.isEmpty()) {
        const QString target = chatId.value_or(m_chats.selectedChatId().value_or(QString()));
        if (!target.isEmpty()) {
            _storeMessageSnapshotForChat(target);
            m_controller->chat()._syncLastMessageAtFromMessages(target, _messages);
        }
    }
    if (runHeavySideEffects)
        spawn(_runHydrateHeavySideEffects(), QStringLiteral("ControllerAiAssistant._runHydrateHeavySideEffects"));
}

// Spreads the follow-up work of an import over two frames and a pause, then ends the hydrate.
// After each wait it goes on only if the same chat and generation still hold.
QCoro::Task<void> AiAssistantTranscript::_runHydrateHeavySideEffects()
{
    const qint64 generation = _transcriptGeneration;
    const QString chatId = m_chats.selectedChatId().value_or(QString());
    // The assistant may be gone when a wait ends (the program restarting
    // on the same data): then nothing of it is read. Its end ends the
    // waits at once, so none is left suspended without it.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    const QPointer<const QObject> owner = m_core.waitContext();
    const auto current = [this, alive, generation, chatId] {
        return *alive && _transcriptGeneration == generation
               && m_chats.selectedChatId().value_or(QString()) == chatId;
    };
    std::exception_ptr failure;
    try {
        QCoro::Task<void> firstFrame = AiAssistantCore::_yieldUiFrame(owner);
        co_await std::move(firstFrame);
        if (current()) {
            // The first frame's share: question answers and delivery states are brought in line
            // with the merged transcript.
            _rehydrateQuestionAnswersFromMessages();
            m_controller->delivery()._reconcileAssistantDeliveryStatuses();
            if (!chatId.isEmpty())
                m_controller->delivery()._reconcileStaleDurableCheckpoint(chatId);
            QCoro::Task<void> secondFrame = AiAssistantCore::_yieldUiFrame(owner);
            co_await std::move(secondFrame);
            if (current()) {
                AiAssistantCore &core = _core();
                // While a reply is streaming, the context caches are left alone.
                if (!core._turn(TurnScope::unbound()).record().isStreaming)
                    m_controller->toolsCore()._invalidateContextCaches();
                // Stored after the delivery states were reconciled, so the copy includes their
                // result.
                _storeMessageSnapshotForSelectedChat();
                if (current()) {
                    core._notifyUi();
                    QCoro::Task<void> settle = Clock::delay(kImportHeavySettleMs, owner);
                    co_await std::move(settle);
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A run that has been overtaken must not end the hydrate of the newer selection. After a
    // failure the hydrate still ends before the error is passed on.
    if (current())
        _endTranscriptHydrate();
    if (failure)
        std::rethrow_exception(failure);
}

// ---- Deleting one message --------------------------------------------------------------

QCoro::Task<std::optional<QString>> AiAssistantTranscript::deleteSingleChatMessage(QString messageId)
{
    // The checks come before any change, so a refused delete leaves screen, caches and store as
    // they were.
    const QString chatsPath = m_core._chatsPath();
    const QString chatId = m_chats.selectedChatId().value_or(QString());
    if (chatsPath.isEmpty() || chatId.isEmpty())
        co_return QStringLiteral("No active conversation.");
    if (!m_core.canMutateProjectWorkspace())
        co_return QStringLiteral("You are in view-only mode. Request edit access from the banner above.");
    const qsizetype index = _indexOfMessageUid(messageId);
    if (index < 0)
        co_return QStringLiteral("Message not found.");
    // Copied, because the list is replaced below while the link to the next part is still needed
    // for the store.
    const MessageModel message = _messages.at(index);
    const QString path = chatsPath + QLatin1Char('/') + chatId + QLatin1Char('/')
                         + AppConstant::chatMessagesSubcollection;
    // The local file to clean is the one of the chat and project the delete
    // started in, whatever is selected when the store answers.
    const QString projectId = m_chats.foregroundProjectId().value_or(QString()).trimmed();
    // Set before the wait, so an import that finishes meanwhile does not bring the message back.
    // After a successful delete it stays until a merge finds the document gone.
    _deletedMessageIds.insert(messageId);

    QList<MessageModel> remaining = _messages;
    remaining.removeAt(index);
    _messages = remaining;
    AiChatMessageSnapshotCache::instance().removeMessage(chatId, messageId);
    // The message has to leave this list as well, since the merge takes its messages from here
    // too.
    QList<MessageModel> restored;
    for (const MessageModel &kept : std::as_const(_restoredMessages)) {
        if (kept.uid != messageId)
            restored.append(kept);
    }
    _restoredMessages = restored;
    m_controller->questions().forgetAnswersOfMessage(messageId);
    AiMessageDisplayCache::instance().removeMessage(messageId);
    m_controller->toolsCore()._invalidateContextCaches();
    // The message disappears at once, before the store has answered.
    _core()._notifyUi();

    // The id of the next part is passed along so that the further parts of a split message can be
    // deleted with it.
    QCoro::Task<bool> deleting =
        MessageFirestorePersistenceHelper::deleteMessageCascade(path, messageId, message.overflowNextPartId);
    const bool deleted = co_await std::move(deleting);
    if (!deleted) {
        // The document is still stored, so the id is released and a later import can show the
        // message again.
        _deletedMessageIds.remove(messageId);
        co_return QStringLiteral("Could not delete message.");
    }
    // The file is changed only after the store has confirmed, so a failed delete leaves the local
    // file untouched. Without a project id the step is skipped.
    if (!projectId.isEmpty() && !chatId.trimmed().isEmpty()) {
        QCoro::Task<void> removing =
            AiChatLocalTranscriptStore::instance().removeMessages(chatId.trimmed(), {messageId}, projectId);
        co_await std::move(removing);
    }
    co_return std::nullopt;
}

} // namespace orvane
