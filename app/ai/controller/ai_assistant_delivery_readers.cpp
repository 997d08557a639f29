/*
 * Answers questions about how the replies in a chat transcript were delivered: whether a user
 * message was answered, failed, or can be retried, resumed or continued. One backward pass over
 * the messages builds a cached index, and the question methods turn a message id into a position
 * and look it up there. They combine that with the turn state in m_core, the stored cloud run
 * checkpoints and the remembered error texts. The reconcile step uses the same answers to correct
 * the statuses kept on user messages. The cache depends on the transcript's buffer and revision,
 * so a held index reference is only good until the next rebuild.
 */
#include "app/ai/controller/ai_assistant_delivery.h"

#include "app/ai/composer/ai_composer_input_guard.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/spawn.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/ai_assistant_delivery_helper.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"

#include <algorithm>

namespace orvane {
namespace {

// True when the text has anything but white space; it stops at the first
// such character instead of copying a long reply to trim it.
bool deliveryReaderHasVisibleText(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
}

// The caller supplies the error flag, so index code can pass the cached one while code reading a
// snapshot works it out on the spot. A blank reply is not valid, nor is one whose text is a
// delivery error.
bool deliveryReaderIsValidReply(const MessageModel &message, bool deliveryError)
{
    return message.role == MessageRole::assistant && !deliveryError && deliveryReaderHasVisibleText(message.content);
}

// An instant reply was written whole by this program, no run behind it: a
// hint it repeats may leave a block open, which in an agent's reply means the
// run stopped mid-way.
bool deliveryReaderReplyDidNotFinish(const QString &content)
{
    return !AiComposerInputGuard::isInstantReply(content)
           && AiAssistantDeliveryHelper::assistantContentDidNotFinish(content);
}

// Folds missing, empty and blank text into nullopt, so callers can chain fallbacks with a plain
// test. The default value of an absent hash entry ends up as nullopt too. What comes back is
// trimmed.
std::optional<QString> deliveryReaderNonEmpty(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

// Hands out a reference to the cached member, rebuilt in place when the transcript has changed. It
// is const yet also refills the id map held by the transcript, which _indexOfMessageUid reads
// right after calling it.
const AiAssistantDelivery::ReaderIndex &AiAssistantDelivery::_readerIndex() const
{
    AiAssistantTranscript &transcript = m_transcript;
    const QList<MessageModel> &messages = transcript._messages;
    // Every change of the transcript makes a new list (the index keeps a
    // copy, so a write detaches), so the buffer tells whether it changed.
    if (m_readerIndex.data == messages.constData() && m_readerIndex.size == messages.size() &&
        m_readerIndex.revision == transcript._transcriptRevision && transcript._messageIndexById &&
        transcript._messageIndexSource && transcript._messageIndexSource->constData() == messages.constData())
        return m_readerIndex;

    const qsizetype count = messages.size();
    QHash<QString, qint64> byId;
    byId.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // With a duplicated uid the first position wins: the same uid at 2 and 5 resolves to 2.
        if (!byId.contains(messages.at(i).uid))
            byId.insert(messages.at(i).uid, i);
    }
    transcript._messageIndexSource = messages;
    transcript._messageIndexById = std::move(byId);

    ReaderIndex index;
    index.data = messages.constData();
    index.size = count;
    index.revision = transcript._transcriptRevision;
    // In the position lists -1 means there is no such message, so readers test for a negative
    // value before using an entry as an index.
    index.validAfter.resize(count, false);
    index.firstAssistantAfter.resize(count, -1);
    index.lastValidInRange.resize(count, -1);
    index.nextUserAfter.resize(count, -1);
    index.deliveryError.resize(count, false);
    // The same text object as last time is the same text: the entry holds a
    // copy, so the text cannot have changed in place.
    QHash<QString, TextFlags> flags;
    flags.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const MessageModel &message = messages.at(i);
        const auto known = m_textFlags.constFind(message.uid);
        // Only a message whose text buffer or length changed is tested for error text again, so a
        // rebuild during a growing reply does not rescan the whole chat.
        const bool same = known != m_textFlags.cend() && known->content.constData() == message.content.constData()
                          && known->content.size() == message.content.size();
        const bool error = same ? known->deliveryError : AiDeliveryErrorHelper::isDeliveryErrorText(message.content);
        index.deliveryError[i] = error;
        flags.insert(message.uid, TextFlags{message.content, error});
    }
    // Replacing the whole hash drops the entries of messages that have left the transcript, so
    // their texts are not kept alive here.
    m_textFlags = std::move(flags);
    bool validLater = false;
    qsizetype firstAssistant = -1;
    qsizetype nextUser = -1;
    qsizetype lastValidBeforeNextUser = -1;
    // Each entry is stored before message i itself is examined, so it describes later messages
    // only. Take user 0, valid assistant 1, user 2, error assistant 3. Position 0 gets validAfter
    // true, firstAssistantAfter 1, nextUserAfter 2 and lastValidInRange 1. Position 2 gets false,
    // 3, -1 and -1.
    for (qsizetype i = count - 1; i >= 0; --i) {
        index.validAfter[i] = validLater;
        index.firstAssistantAfter[i] = firstAssistant;
        index.nextUserAfter[i] = nextUser;
        index.lastValidInRange[i] = lastValidBeforeNextUser;
        const MessageModel &message = messages.at(i);
        if (message.role == MessageRole::user) {
            nextUser = i;
            // Only the range value restarts at a user message; validLater and firstAssistant carry
            // on across turns. For user 0, user 1, valid assistant 2, position 0 has validAfter
            // true but lastValidInRange -1.
            lastValidBeforeNextUser = -1;
        } else if (message.role == MessageRole::assistant) {
            firstAssistant = i;
            if (deliveryReaderIsValidReply(message, index.deliveryError.at(i))) {
                validLater = true;
                // The walk runs backwards, so the first valid reply met is the last one of its
                // turn; earlier ones must not overwrite it.
                if (lastValidBeforeNextUser < 0)
                    lastValidBeforeNextUser = i;
            }
        }
    }
    m_readerIndex = std::move(index);
    return m_readerIndex;
}

qsizetype AiAssistantDelivery::_indexOfMessageUid(const QString &messageId) const
{
    // Called for its side effect: it guarantees that the id map dereferenced below exists and
    // matches the current messages.
    _readerIndex();
    const QHash<QString, qint64> &byId = *m_transcript._messageIndexById;
    const auto it = byId.constFind(messageId);
    return it == byId.cend() ? -1 : qsizetype(it.value());
}

// Looks past the next user message, so a reply to a later turn counts as well. Use
// _assistantTurnFinished or lastValidInRange when the reply must belong to this turn.
bool AiAssistantDelivery::_hasValidAssistantResponseAfter(qsizetype index) const
{
    const ReaderIndex &readers = _readerIndex();
    return index >= 0 && index < readers.size && readers.validAfter.at(index);
}

// The selected chat is answered from the live index. Another chat is read from its cached
// snapshot, and without a snapshot the answer is false, which then means unknown rather than
// unanswered.
bool AiAssistantDelivery::_hasValidAssistantResponseAfterInChat(const QString &chatId,
                                                                const QString &userMessageId) const
{
    if (chatId.isEmpty() || userMessageId.isEmpty())
        return false;
    if (m_chat.selectedChatId() == chatId)
        return _hasValidAssistantResponseAfter(_indexOfMessageUid(userMessageId));
    const std::optional<QList<MessageModel>> cached = AiChatMessageSnapshotCache::instance().peek(chatId);
    if (!cached)
        return false;
    bool seen = false;
    for (const MessageModel &message : *cached) {
        if (seen && deliveryReaderIsValidReply(message, AiDeliveryErrorHelper::isDeliveryErrorText(message.content)))
            return true;
        // Set after the check, so the scan accepts only messages that come after the user message.
        seen = seen || message.uid == userMessageId;
    }
    return false;
}

// Judges only the last valid reply before the next user message. A turn without one is unfinished,
// and so is a turn whose last valid reply broke off, even if an earlier reply in it was complete.
bool AiAssistantDelivery::_assistantTurnFinished(qsizetype index) const
{
    const ReaderIndex &readers = _readerIndex();
    if (index < 0 || index >= readers.size || readers.lastValidInRange.at(index) < 0)
        return false;
    const MessageModel &reply = m_transcript._messages.at(readers.lastValidInRange.at(index));
    return !deliveryReaderReplyDidNotFinish(reply.content);
}

bool AiAssistantDelivery::_isActivePendingTurn(qsizetype index,
                                               const std::optional<QString> &runningUserMessageId) const
{
    const QList<MessageModel> &messages = m_transcript._messages;
    if (index < 0 || index >= messages.size())
        return false;
    return AiAssistantDeliveryHelper::isActivePendingTurn(m_core.isSelectedChatTurnBusy(), messages.at(index),
                                                          runningUserMessageId);
}

// Collects what the helper needs to decide: whether a valid reply follows, whether the turn is
// still running, the message and its position. The running id comes from the selected turn and is
// absent when there is none.
bool AiAssistantDelivery::_isOrphanUserTurn(qsizetype index) const
{
    const QList<MessageModel> &messages = m_transcript._messages;
    if (index < 0 || index >= messages.size())
        return false;
    const std::shared_ptr<TurnSession> selected = m_core._selectedTurn();
    const std::optional<QString> running = selected ? selected->record().pendingTurnUserMessageId : std::nullopt;
    return AiAssistantDeliveryHelper::isOrphanUserTurn(_hasValidAssistantResponseAfter(index), int(index),
                                                       _isActivePendingTurn(index, running), messages.at(index),
                                                       int(messages.size()));
}

// Takes the nearest later assistant message of whatever turn, blank ones included. A retry that
// succeeded further down does not change this answer, so callers check for a valid reply first.
bool AiAssistantDelivery::_firstAssistantAfterIsDeliveryError(qsizetype index) const
{
    const ReaderIndex &readers = _readerIndex();
    if (index < 0 || index >= readers.size || readers.firstAssistantAfter.at(index) < 0)
        return false;
    return readers.deliveryError.at(readers.firstAssistantAfter.at(index));
}

bool AiAssistantDelivery::_hasDeliveryErrorAssistantAfter(qsizetype index) const
{
    return _firstAssistantAfterIsDeliveryError(index);
}

std::optional<QString> AiAssistantDelivery::_latestAssistantMessageIdAfterUser(const QString &userMessageId) const
{
    const qsizetype index = _indexOfMessageUid(userMessageId);
    if (index < 0)
        return std::nullopt;
    const qsizetype reply = _readerIndex().lastValidInRange.at(index);
    if (reply < 0)
        return std::nullopt;
    return m_transcript._messages.at(reply).uid;
}

// Tries sources from most to least direct: the selected turn's record, then the session bound to
// the selected chat, then the transcript. Blank ids in a record count as absent, so the next
// source gets its chance.
std::optional<QString> AiAssistantDelivery::_activeTurnUserMessageId() const
{
    if (const std::shared_ptr<TurnSession> selected = m_core._selectedTurn())
        if (const std::optional<QString> id = deliveryReaderNonEmpty(selected->record().pendingTurnUserMessageId))
            return id;
    const std::optional<QString> bound =
        AiTurnBinding::resolveBoundChatId(TurnScope::unbound(), m_chat.selectedChatId());
    if (const std::shared_ptr<TurnSession> session = m_core._turnOrNull(bound))
        if (const std::optional<QString> id = deliveryReaderNonEmpty(session->record().pendingTurnUserMessageId))
            return id;
    const std::optional<QString> chatId = m_chat.selectedChatId();
    if (!m_core.isSelectedChatTurnBusy() || !chatId || chatId->isEmpty())
        return std::nullopt;
    const QList<MessageModel> &messages = m_transcript._messages;
    // Newest first, so an older message still marked failed cannot win over a later one with a
    // status. A message whose status is none is passed over, as it carries no delivery state.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const MessageModel &message = messages.at(i);
        if (message.role == MessageRole::user && message.chatId == *chatId &&
            message.assistantDeliveryStatus != MessageAssistantDeliveryStatus::none)
            return message.uid;
    }
    return std::nullopt;
}

// A stored checkpoint means the run may still deliver, so a failure is held back until the chat is
// listed as dead. The dead list is tested first and overrules a checkpoint that still exists.
bool AiAssistantDelivery::_hideDeliveryFailureForOpenCloudRun(const QString &chatId) const
{
    if (chatId.isEmpty() || _cloudRunDeadChatIds.contains(chatId))
        return false;
    return AiCursorDurableCheckpointHelper::instance().load(chatId).has_value();
}

// Finds the user message an open cloud run would belong to. Only the chat's newest user message is
// considered: if that one is settled the result is nullopt, and older turns are not searched.
std::optional<QString> AiAssistantDelivery::_latestCloudReattachUserMessageId(const QString &chatId) const
{
    if (chatId.isEmpty())
        return std::nullopt;
    const QList<MessageModel> &visible = m_transcript._messages;
    QList<MessageModel> messages;
    const bool selected = m_chat.selectedChatId() == chatId;
    // A selected chat whose transcript is still empty falls back to the snapshot, like a chat that
    // is not selected.
    if (selected && !visible.isEmpty())
        messages = visible;
    else
        messages = AiChatMessageSnapshotCache::instance().peek(chatId).value_or(QList<MessageModel>());
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const MessageModel &message = messages.at(i);
        // A message without a chat id is taken as belonging to this chat; one that names another
        // chat is skipped.
        if (message.role != MessageRole::user || (!message.chatId.isEmpty() && message.chatId != chatId))
            continue;
        // A valid reply settles the turn only when the status is none. With pending or failed the
        // reply may be a partial one, so the message is returned despite it.
        if (message.assistantDeliveryStatus == MessageAssistantDeliveryStatus::none) {
            for (qsizetype j = i + 1; j < messages.size() && messages.at(j).role != MessageRole::user; ++j) {
                if (deliveryReaderIsValidReply(messages.at(j),
                                               AiDeliveryErrorHelper::isDeliveryErrorText(messages.at(j).content)))
                    return std::nullopt;
            }
        }
        return message.uid;
    }
    return std::nullopt;
}

bool AiAssistantDelivery::_openCloudRunHidesDeliveryFailure(const QString &userMessageId) const
{
    const QString chatId = m_chat.selectedChatId().value_or(QString());
    if (!_hideDeliveryFailureForOpenCloudRun(chatId))
        return false;
    const std::optional<QString> open = _latestCloudReattachUserMessageId(chatId);
    // When no open user message is found, the failure is hidden for whichever message was asked
    // about. Otherwise only that newest turn is covered, and older failures stay visible.
    return !open || *open == userMessageId;
}

// The live session is asked first; the stored checkpoint covers the case where no session holds
// the run id. A blank run id counts as not started in both.
bool AiAssistantDelivery::_cloudRunStartedForChat(const QString &chatId) const
{
    if (chatId.isEmpty())
        return false;
    if (const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId))
        if (deliveryReaderNonEmpty(session->record().runId))
            return true;
    const std::optional<AiCursorDurableCheckpoint> checkpoint = AiCursorDurableCheckpointHelper::instance().load(chatId);
    return checkpoint && !checkpoint->runId.trimmed().isEmpty();
}

bool AiAssistantDelivery::_appliesProjectArtifacts() const
{
    const AiAgentMode mode = m_core._turn(TurnScope::unbound())
                                 .record()
                                 .effectiveAgentModeForTurn.value_or(m_controller.toolsCore()._turnAgentMode);
    return mode == AiAgentMode::agent || mode == AiAgentMode::debug || mode == AiAgentMode::multitask;
}

// Brings the stored statuses in line with what the transcript shows. It does nothing while a turn
// is busy or a cloud run is open, since a reply may still arrive and a failure recorded now would
// be premature.
void AiAssistantDelivery::_reconcileAssistantDeliveryStatuses()
{
    if (m_core.isSelectedChatTurnBusy())
        return;
    if (_hideDeliveryFailureForOpenCloudRun(m_chat.selectedChatId().value_or(QString())))
        return;
    // The statuses are decided on one picture of the transcript; the writes
    // change it as they go.
    const QList<MessageModel> messages = m_transcript._messages;
    const std::optional<QString> running = m_core._turn(TurnScope::unbound()).record().pendingTurnUserMessageId;
    struct PendingWrite {
        MessageAssistantDeliveryStatus status;
        QString id;
        bool notify;
    };
    QList<PendingWrite> writes;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const MessageModel &message = messages.at(i);
        if (message.role != MessageRole::user)
            continue;
        const MessageAssistantDeliveryStatus status = message.assistantDeliveryStatus;
        const bool dead = _cloudRunDeadChatIds.contains(message.chatId);
        const bool pending = status == MessageAssistantDeliveryStatus::pending;
        // With a valid reply later on, a finished turn goes to none and loses its error. A pending
        // turn whose reply broke off stays pending, unless its chat is dead, in which case it
        // becomes failed. A failed turn with a broken-off reply stays failed.
        if (_hasValidAssistantResponseAfter(i)) {
            if (_isActivePendingTurn(i, running) || _assistantTurnFinished(i) ||
                status == MessageAssistantDeliveryStatus::none) {
                _clearDeliveryErrorForUserMessage(message.uid);
                if (status != MessageAssistantDeliveryStatus::none)
                    writes.append({MessageAssistantDeliveryStatus::none, message.uid, false});
            } else if (pending && !dead) {
                continue;
            } else {
                // The default text only fills a gap; a more specific error remembered earlier is
                // kept.
                if (!_deliveryErrorsByUserMessageId.contains(message.uid))
                    _deliveryErrorsByUserMessageId.insert(message.uid, AiUserMessageDeliveryUi::defaultErrorText());
                if (status != MessageAssistantDeliveryStatus::failed)
                    writes.append({MessageAssistantDeliveryStatus::failed, message.uid, true});
            }
            continue;
        }
        // Without a valid reply, failure needs evidence: an error message as the next assistant
        // entry, or an orphaned turn. Even then a pending message is left alone while its chat is
        // not dead.
        if (!_firstAssistantAfterIsDeliveryError(i) && !_isOrphanUserTurn(i))
            continue;
        if (pending && !dead)
            continue;
        // A message already marked failed is not queued again, so repeated passes do not repeat
        // the write or its notification.
        if (status != MessageAssistantDeliveryStatus::failed)
            writes.append({MessageAssistantDeliveryStatus::failed, message.uid, true});
    }
    for (const PendingWrite &write : writes)
        spawn(_setUserMessageAssistantDeliveryStatus(write.status, write.id, write.notify),
              QStringLiteral("_reconcileAssistantDeliveryStatuses"));
}

// The order of checks matters. Restoring, the running turn and an open cloud run each suppress a
// failure, even a stored one. After those, a stored failed status outweighs reply text, because a
// partial reply can sit under a failed turn. Only then is the transcript itself judged.
bool AiAssistantDelivery::isAssistantResponseFailed(const QString &userMessageId) const
{
    if (m_transcript._transcriptRestoring)
        return false;
    if (m_core.isSelectedChatTurnBusy() && _activeTurnUserMessageId() == userMessageId)
        return false;
    if (_openCloudRunHidesDeliveryFailure(userMessageId))
        return false;
    const qsizetype index = _indexOfMessageUid(userMessageId);
    if (index < 0)
        return false;
    if (m_transcript._messages.at(index).assistantDeliveryStatus == MessageAssistantDeliveryStatus::failed)
        return true;
    if (_hasValidAssistantResponseAfter(index))
        return false;
    if (_firstAssistantAfterIsDeliveryError(index))
        return true;
    return _isOrphanUserTurn(index);
}

bool AiAssistantDelivery::canRetryAssistantResponse(const QString &userMessageId) const
{
    return !m_controller.billing()._isOptimizingPrompt && isAssistantResponseFailed(userMessageId) &&
           _indexOfMessageUid(userMessageId) >= 0;
}

// Resuming is a narrower form of retrying: the selected chat must also be listed as eligible, and
// a chat without an entry is not.
bool AiAssistantDelivery::canResumeAssistantResponse(const QString &userMessageId) const
{
    const std::optional<QString> chatId = m_chat.selectedChatId();
    return canRetryAssistantResponse(userMessageId) && chatId &&
           _durableResumeEligibleByChatId.value(*chatId, false);
}

bool AiAssistantDelivery::canDeleteUserMessage(const QString &userMessageId) const
{
    return !m_controller.billing()._isOptimizingPrompt && !m_core.isSelectedChatTurnBusy() &&
           _indexOfMessageUid(userMessageId) >= 0;
}

// Offers to carry on only for the chat's newest open user message, and only if its turn is
// unfinished and the chat is not dead. One of three signs is then enough: a stored checkpoint, a
// pending status, or a last valid reply that broke off.
bool AiAssistantDelivery::offersContinueForUserMessage(const QString &userMessageId) const
{
    if (m_core.isSelectedChatTurnBusy() || m_controller.billing()._isOptimizingPrompt)
        return false;
    const QString chatId = m_chat.selectedChatId().value_or(QString()).trimmed();
    if (chatId.isEmpty() || userMessageId.isEmpty())
        return false;
    // The comparison is with an optional, so a chat with no open user message also ends here.
    if (_latestCloudReattachUserMessageId(chatId) != userMessageId)
        return false;
    const qsizetype index = _indexOfMessageUid(userMessageId);
    if (index < 0 || _assistantTurnFinished(index))
        return false;
    if (_cloudRunDeadChatIds.contains(chatId))
        return false;
    if (AiCursorDurableCheckpointHelper::instance().load(chatId))
        return true;
    const QList<MessageModel> &messages = m_transcript._messages;
    if (messages.at(index).assistantDeliveryStatus == MessageAssistantDeliveryStatus::pending)
        return true;
    const qsizetype reply = _readerIndex().lastValidInRange.at(index);
    return reply >= 0 && deliveryReaderReplyDidNotFinish(messages.at(reply).content);
}

bool AiAssistantDelivery::hasLaterUserTurn(const QString &userMessageId) const
{
    const qsizetype index = _indexOfMessageUid(userMessageId);
    return index >= 0 && _readerIndex().nextUserAfter.at(index) >= 0;
}

// Includes replies to later turns: for user 0, user 1, valid assistant 2 it is true for both user
// messages.
bool AiAssistantDelivery::hasAssistantReplyAfterUserMessage(const QString &userMessageId) const
{
    const qsizetype index = _indexOfMessageUid(userMessageId);
    return index >= 0 && _hasValidAssistantResponseAfter(index);
}

// A failed message always yields a text: the remembered error, else the one found in the chat,
// else the default. So nullopt means the message does not count as failed.
std::optional<QString> AiAssistantDelivery::assistantDeliveryErrorForUserMessage(const QString &userMessageId) const
{
    if (!isAssistantResponseFailed(userMessageId))
        return std::nullopt;
    if (const std::optional<QString> remembered = deliveryReaderNonEmpty(_deliveryErrorsByUserMessageId.value(userMessageId)))
        return remembered;
    if (const std::optional<QString> fromChat = deliveryReaderNonEmpty(_deliveryErrorTextFromChat(userMessageId)))
        return fromChat;
    return AiUserMessageDeliveryUi::defaultErrorText();
}

// Unlike assistantDeliveryErrorForUserMessage, this does not ask whether the message failed and
// supplies no default text. A remembered entry is returned as it stands, even if blank.
std::optional<QString> AiAssistantDelivery::deliveryErrorForUserMessage(const QString &userMessageId) const
{
    if (const auto found = _deliveryErrorsByUserMessageId.constFind(userMessageId);
        found != _deliveryErrorsByUserMessageId.cend())
        return *found;
    // What memory held of a stop is gone after a restart; the message keeps it.
    const qsizetype index = _indexOfMessageUid(userMessageId);
    if (index < 0)
        return std::nullopt;
    return m_transcript._messages.at(index).assistantStopReason;
}

// Gathers the failure state for one message in a single value, with the same precedence as
// isAssistantResponseFailed: stored status first, then valid reply, then error or orphan. It does
// not test for the running turn up front, and a busy chat blocks canResume but not canRetry.
AiUserMessageDeliveryUi AiAssistantDelivery::userMessageDeliveryUi(const QString &userMessageId) const
{
    if (m_transcript._transcriptRestoring || _openCloudRunHidesDeliveryFailure(userMessageId))
        return AiUserMessageDeliveryUi::empty();
    const qsizetype index = _indexOfMessageUid(userMessageId);
    if (index < 0)
        return AiUserMessageDeliveryUi::empty();
    const bool failed =
        m_transcript._messages.at(index).assistantDeliveryStatus == MessageAssistantDeliveryStatus::failed ||
        (!_hasValidAssistantResponseAfter(index) && (_firstAssistantAfterIsDeliveryError(index) || _isOrphanUserTurn(index)));
    if (!failed)
        return AiUserMessageDeliveryUi::empty();
    AiUserMessageDeliveryUi ui;
    ui.failed = true;
    ui.canRetry = !m_controller.billing()._isOptimizingPrompt;
    ui.canResume = ui.canRetry && !m_core.isSelectedChatTurnBusy() &&
                   _durableResumeEligibleByChatId.value(m_chat.selectedChatId().value_or(QString()), false);
    if (const std::optional<QString> remembered = deliveryReaderNonEmpty(_deliveryErrorsByUserMessageId.value(userMessageId)))
        ui.errorText = *remembered;
    else
        ui.errorText = deliveryReaderNonEmpty(_deliveryErrorTextFromChat(userMessageId))
                           .value_or(AiUserMessageDeliveryUi::defaultErrorText());
    return ui;
}

bool AiAssistantDelivery::isHiddenDeliveryErrorAssistantMessage(const QString &assistantMessageId) const
{
    const qsizetype index = _indexOfMessageUid(assistantMessageId);
    if (index < 0)
        return false;
    const MessageModel &message = m_transcript._messages.at(index);
    // The index flags error text for every role, so the role test keeps a user message that quotes
    // such a text from being hidden.
    return message.role == MessageRole::assistant && _readerIndex().deliveryError.at(index);
}

// True for the second of two adjacent assistant messages when the first is complete and the second
// broke off. With a complete reply at 4 and an unfinished one at 5, only the id at 5 qualifies.
// Position 0 has no predecessor and is ruled out.
bool AiAssistantDelivery::isFoldedThinkingContinuation(const QString &assistantMessageId) const
{
    const qsizetype index = _indexOfMessageUid(assistantMessageId);
    if (index <= 0)
        return false;
    const QList<MessageModel> &messages = m_transcript._messages;
    const MessageModel &message = messages.at(index);
    const MessageModel &previous = messages.at(index - 1);
    return message.role == MessageRole::assistant && previous.role == MessageRole::assistant &&
           deliveryReaderReplyDidNotFinish(message.content) && !deliveryReaderReplyDidNotFinish(previous.content);
}

// Asked with the id of the earlier message, it looks one position ahead and returns that
// continuation's trimmed text. The result is empty when the next message is no continuation or
// there is none.
QString AiAssistantDelivery::foldedThinkingSuffix(const QString &assistantMessageId) const
{
    const qsizetype index = _indexOfMessageUid(assistantMessageId);
    const QList<MessageModel> &messages = m_transcript._messages;
    if (index < 0 || index + 1 >= messages.size())
        return QString();
    const MessageModel &next = messages.at(index + 1);
    return isFoldedThinkingContinuation(next.uid) ? next.content.trimmed() : QString();
}

// Stops applying once the turn is finishing, even though the chat still counts as busy, so the
// final reply is not treated as superseded.
bool AiAssistantDelivery::isSupersededAssistantDuringActiveTurn(const QString &assistantMessageId) const
{
    if (!m_core.isSelectedChatTurnBusy() || m_core.isSelectedChatTurnFinishing())
        return false;
    const std::optional<QString> active = deliveryReaderNonEmpty(_activeTurnUserMessageId());
    return active && AiAssistantDeliveryHelper::assistantBelongsToUserTurnRange(
                         assistantMessageId, m_transcript._messages, *active);
}

// Skips messages of other roles but gives up at another assistant message. For user 0, assistant
// 1, assistant 2, the id at 1 yields the user message while the id at 2 yields nullopt.
std::optional<QString> AiAssistantDelivery::userMessageIdPrecedingAssistant(const QString &assistantMessageId) const
{
    const qsizetype index = _indexOfMessageUid(assistantMessageId);
    const QList<MessageModel> &messages = m_transcript._messages;
    for (qsizetype i = index - 1; index > 0 && i >= 0; --i) {
        if (messages.at(i).role == MessageRole::user)
            return messages.at(i).uid;
        if (messages.at(i).role == MessageRole::assistant)
            return std::nullopt;
    }
    return std::nullopt;
}

// Any later assistant message in the turn takes the place of this one, blank and error ones
// included, which differs from lastValidInRange. A reply with no user message before it is not the
// latest of anything.
bool AiAssistantDelivery::isLatestAssistantAfterUser(const QString &assistantMessageId) const
{
    const qsizetype index = _indexOfMessageUid(assistantMessageId);
    const QList<MessageModel> &messages = m_transcript._messages;
    if (index < 0 || messages.at(index).role != MessageRole::assistant)
        return false;
    // Its preceding user message's own range ends at the next user message.
    for (qsizetype i = index + 1; i < messages.size() && messages.at(i).role != MessageRole::user; ++i) {
        if (messages.at(i).role == MessageRole::assistant)
            return false;
    }
    for (qsizetype i = index - 1; i >= 0; --i) {
        if (messages.at(i).role == MessageRole::user)
            return true;
    }
    return false;
}

// Two conditions hold the actions back: the reply lies in the range of the turn now running, or
// the helper finds that it still awaits a continuation from that turn.
bool AiAssistantDelivery::shouldShowCompletedAssistantActions(const QString &assistantMessageId) const
{
    if (isSupersededAssistantDuringActiveTurn(assistantMessageId))
        return false;
    return !AiAssistantDeliveryHelper::assistantAwaitingActiveTurnContinuation(
        assistantMessageId, m_core.isSelectedChatTurnBusy(), m_transcript._messages);
}

} // namespace orvane
