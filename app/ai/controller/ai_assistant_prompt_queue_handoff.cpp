/*
 * Mirrors the queued prompts of the open project to its machine, takes out those the machine has
 * started and follows the runs that result. An ordinary publish checks that the machine answers,
 * drops started prompts, sends the remaining queue and records the sent ids as held. Those held
 * ids are what later replies are compared with: a held id no longer pending has been started. When
 * a turn ends or an edit is over, the chat adopts the machine's active run, makes sure it has a
 * user message and hands both to the turn runner. The unit can go during a wait, so its members
 * are touched again after a check of `m_alive`.
 */
#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/composer/ai_prompt_queue_store.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_skills.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_outgoing_user_message.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/ordered_json.h"
#include "app/core/spawn.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "app/workspace/workspace_gateway_client.h"

#include <QUuid>

namespace orvane {

namespace {

// Counts a call to the machine for as long as its coroutine lives.
class MachineCallMark {
public:
    // The mark shares ownership of the counter, so the decrement still has a valid target when the
    // coroutine outlives the queue object.
    explicit MachineCallMark(std::shared_ptr<int> count) : m_count(std::move(count)) { ++*m_count; }
    ~MachineCallMark() { --*m_count; }
    // A copy would decrement a second time without having incremented, and the count would fall
    // below the calls really running.
    MachineCallMark(const MachineCallMark &) = delete;
    MachineCallMark &operator=(const MachineCallMark &) = delete;

private:
    std::shared_ptr<int> m_count;
};


// A send-now waits this long for the machine's queue state before it goes
// ahead without it.
constexpr qint64 kHandoffSendNowMachineReadLimitMs = 3000;

// Tells an expected failure from one worth a log entry, by searching the error text. Callers treat
// both kinds as no answer; the difference is whether it is logged.
bool handoffErrorIsSleepingMachine(const QString &error)
{
    return error.contains(QLatin1String("runner_asleep")) || error.contains(QLatin1String("workspace_http_404"));
}

// The ids the machine lists as not started yet; none when the reply has the
// wrong shape, which then counts as no answer at all.
std::optional<QSet<QString>> handoffPendingIdsOf(const Json &reply)
{
    const Json &chats = jsonMember(reply, "chats");
    if (!chats.is_object())
        return std::nullopt;
    QSet<QString> pending;
    for (const auto &entry : chats.items()) {
        // One malformed chat rejects the whole reply. Callers subtract the pending ids from the
        // held ones, so a partly read list would make the unread prompts look started and take
        // them out of the queue.
        if (!entry.value().is_object())
            return std::nullopt;
        const Json &ids = jsonMember(entry.value(), "pendingIds");
        // A null list means the chat has nothing pending and is not a malformed reply; the ids
        // held for that chat then count as started.
        if (ids.is_null())
            continue;
        if (!ids.is_array())
            return std::nullopt;
        for (const Json &id : ids) {
            const QString text = jsonValueText(id);
            if (!text.isEmpty())
                pending.insert(text);
        }
    }
    return pending;
}

// Keeps the queue's order. Attachments themselves are not sent: a prompt that has any is marked
// `needsApp` instead.
Json handoffQueueItemsJson(const QList<AiPromptQueueItem> &items)
{
    Json array = Json::array();
    for (const AiPromptQueueItem &item : items) {
        Json entry = Json::object();
        entry["id"] = item.id.toStdString();
        entry["text"] = item.text.toStdString();
        entry["needsApp"] = !item.attachments.isEmpty();
        array.push_back(std::move(entry));
    }
    return array;
}

} // namespace

// The chat unit's project wins over the environment's open one. Blank ids count as missing, and
// the result is empty when neither is set, which makes a publish end before it takes a number.
QString AiAssistantPromptQueue::_promptQueueOpenProjectId() const
{
    const QString bound = m_chat._projectId.value_or(QString()).trimmed();
    return bound.isEmpty() ? m_environment.openProjectId().value_or(QString()).trimmed() : bound;
}

// ---- Publishing to the project machine ------------------------------------------------------

QCoro::Task<void> AiAssistantPromptQueue::publishPromptQueueHandoffForExit()
{
    if (!_hasQueuedPromptsAnywhere())
        co_return;
    // Taken before the first wait, because `this` may be gone when the coroutine resumes.
    const std::weak_ptr<bool> alive = m_alive;
    QCoro::Task<void> publishing = _publishPromptQueueHandoff(true);
    co_await std::move(publishing);
    // The process may end right after: what the machine now holds must be
    // on disk by then.
    if (alive.expired())
        co_return;
    QCoro::Task<bool> flushing = m_store.flush();
    co_await std::move(flushing);
}

QCoro::Task<void> AiAssistantPromptQueue::_publishPromptQueueHandoff(bool exitHandoff)
{
    // Made before anything else, so the count covers the whole publish, including the nested reads
    // and the send that are awaited below.
    const MachineCallMark mark(_machineCallsInFlight);
    const QString project = _promptQueueOpenProjectId();
    if (project.isEmpty())
        co_return;
    // A newer publish makes an older one stop at its next check. If number 5 is still asking the
    // machine when number 6 begins, 5 finds 5 != 6 and returns without sending.
    const qint64 generation = ++_promptQueueHandoffGeneration;
    const std::weak_ptr<bool> alive = m_alive;
    const auto stillWanted = [this, alive, generation] {
        // The expiry test has to come first: the generation is a member, and reading it after the
        // unit is gone would be invalid.
        return !alive.expired() && generation == _promptQueueHandoffGeneration;
    };
    try {
        // The exit hand-off skips both reads and goes straight to the send, so it does not depend
        // on the machine answering a question first.
        if (!exitHandoff) {
            QCoro::Task<bool> asking = _promptQueueMachineIsAwake(project);
            const bool awake = co_await std::move(asking);
            if (!awake || !stillWanted())
                co_return;
            // Has to finish before the send, which builds its list from the queues: a prompt the
            // machine has already started would otherwise be handed to it again.
            QCoro::Task<void> dropping = _dropPromptsTheMachineAlreadyStarted(project);
            co_await std::move(dropping);
            if (!stillWanted())
                co_return;
        }
        QCoro::Task<void> sending = _sendPromptQueueHandoff(project, exitHandoff, generation);
        co_await std::move(sending);
    } catch (...) {
        // A static call, so it works even when the unit went during one of the waits.
        AiAssistantCore::logFailure(QStringLiteral("_publishPromptQueueHandoff"),
                                    errorWithStack(errorText(std::current_exception())));
    }
}

QCoro::Task<void> AiAssistantPromptQueue::_sendPromptQueueHandoff(QString projectId, bool exitHandoff, qint64 generation)
{
    // A snapshot built before the first wait. A second attempt sends the same content under the
    // same generation, even if the queues changed in between.
    const Json chats = _promptQueueHandoffChats(projectId, exitHandoff);
    // Collected from the JSON that is sent and not from the live queues, which may change during
    // the send. What gets recorded is then exactly what the machine accepted.
    QSet<QString> sentIds;
    for (const auto &entry : chats.items()) {
        for (const Json &item : jsonMember(entry.value(), "items"))
            sentIds.insert(jsonText(item, "id"));
    }
    // The second attempt uses this reference without a liveness check. The caller's mark keeps the
    // in-flight count above zero meanwhile, and the gateway's owner waits for that count.
    WorkspaceGatewayClient &gateway = m_core.gateway();
    const std::weak_ptr<bool> alive = m_alive;
    QString failure;
    // The exit hand-off is the machine's last word from this process: one
    // more try before giving up.
    const int attempts = exitHandoff ? 2 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        try {
            QCoro::Task<void> sync = gateway.syncPromptQueue(projectId, exitHandoff, generation, chats);
            co_await std::move(sync);
            // Without this, a failure of the first attempt would remain after a successful second
            // one, and the accepted ids would not be recorded.
            failure.clear();
            break;
        } catch (...) {
            failure = errorWithStack(errorText(std::current_exception()));
        }
    }
    if (alive.expired())
        co_return;
    if (!failure.isEmpty()) {
        // What the machine held before stays what it holds.
        AiAssistantCore::logFailure(QStringLiteral("_publishPromptQueueHandoff"), failure);
        co_return;
    }
    _recordPromptsTheMachineHolds(projectId, generation, sentIds);
}

// Builds an object keyed by chat id, each entry holding the chat's `items` and the `template` of
// settings to run them with. Mode, model and API key are the same for all chats; agent id, model
// parameters, billing floor and run token come from the chat's own turn session and fall back or
// are left out without one.
Json AiAssistantPromptQueue::_promptQueueHandoffChats(const QString &projectId, bool exitHandoff) const
{
    AiAssistantCore &core = m_core;
    const AiAgentMode mode = m_toolsCore._effectiveAgentModeForTurn(TurnScope::unbound());
    const AiCursorModeContract contract = AiCursorModeContract::forEffectiveMode(mode);
    const std::optional<QString> apiKey = m_billing._cursorApiKeyForActiveTurn();

    Json chats = Json::object();
    for (const auto &[chatId, items] : _promptQueues) {
        // Queues of other projects stay out. A chat of this project with an emptied list is still
        // included, with an empty `items` array, which tells the machine that nothing is left
        // there.
        if (_promptQueueProjectOf(chatId) != projectId)
            continue;
        const std::shared_ptr<TurnSession> session = core._turnOrNull(chatId);
        Json templ = Json::object();
        templ["model"] = m_chat._resolvedFirebaseModelId().toStdString();
        templ["mode"] = contract.wireMode.toStdString();
        const QString agentId = session ? session->record().agentId.value_or(QString()).trimmed() : QString();
        if (!agentId.isEmpty())
            templ["agentId"] = agentId.toStdString();
        if (session && session->record().cursorTurnModelParams) {
            Json params = Json::array();
            for (const QMap<QString, QString> &param : session->record().cursorTurnModelParams->toSdkParams()) {
                Json one = Json::object();
                one["id"] = param.value(QStringLiteral("id")).toStdString();
                one["value"] = param.value(QStringLiteral("value")).toStdString();
                params.push_back(std::move(one));
            }
            if (!params.empty())
                templ["modelParams"] = std::move(params);
        }
        templ["projectTypeId"] = m_environment.openProjectTypeId().value_or(QString()).toStdString();
        templ["orvaneTools"] = true;
        templ["autoReview"] = contract.autoReview;
        templ["orvaneSkillEnabled"] = m_skills.orvaneSkillEnabled();
        // Never below 1: a recorded floor of 0 becomes 1, one of 250 stays 250, and a chat without
        // a session gets 1.
        templ["estimateBillableFloor"] =
            session ? std::max<qint64>(1, session->record().estimateBillableFloor) : qint64(1);
        if (apiKey)
            templ["apiKey"] = apiKey->toStdString();
        const QString runToken = session ? session->record().runToken.value_or(QString()).trimmed() : QString();
        // A machine that starts prompts alone needs the turn's credential,
        // and only then; the user's own key makes it unnecessary.
        if (exitHandoff && !apiKey && !runToken.isEmpty())
            templ["runToken"] = runToken.toStdString();

        Json entry = Json::object();
        entry["items"] = handoffQueueItemsJson(items);
        entry["template"] = std::move(templ);
        chats[chatId.toStdString()] = std::move(entry);
    }
    return chats;
}

// Replaces the project's set instead of merging into it, since each publish carries the project's
// whole queue. With generation 6 recorded, a late 5 is ignored because 6 > 5. A project without a
// record compares against 0, and generations start at 1, so its first publish is accepted.
void AiAssistantPromptQueue::_recordPromptsTheMachineHolds(const QString &projectId, qint64 generation,
                                                    const QSet<QString> &ids)
{
    // A send that finishes after a newer one does not speak for the machine.
    if (_handedOffPromptGeneration.value(projectId, 0) > generation)
        return;
    _handedOffPromptGeneration.insert(projectId, generation);
    _handedOffPromptIds.insert(projectId, ids);
    m_store.saveMachineHeldIds(projectId, ids);
}

QCoro::Task<bool> AiAssistantPromptQueue::_promptQueueMachineIsAwake(QString projectId)
{
    try {
        QCoro::Task<Json> reading = m_core.gateway().fetchPromptQueue(projectId);
        // The content of the reply is not used; that the read completes is the answer. Any error
        // gives false, whether the machine sleeps or something else failed.
        co_await std::move(reading);
        co_return true;
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (!handoffErrorIsSleepingMachine(error))
            AiAssistantCore::logFailure(QStringLiteral("_promptQueueMachineIsAwake"), error);
    }
    co_return false;
}

QCoro::Task<void> AiAssistantPromptQueue::_dropPromptsTheMachineAlreadyStarted(QString projectId)
{
    // With no held ids there is nothing the machine could have started from this queue, so the
    // read is spared.
    if (_handedOffPromptIds.value(projectId).isEmpty())
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    Json reply;
    try {
        QCoro::Task<Json> reading = m_core.gateway().fetchPromptQueue(projectId);
        reply = co_await std::move(reading);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_dropPromptsTheMachineAlreadyStarted"),
                                    errorWithStack(errorText(std::current_exception())));
        co_return;
    }
    if (alive.expired())
        co_return;

    // The runs the machine started are what the chat follows or resumes.
    const Json &chats = jsonMember(reply, "chats");
    if (chats.is_object()) {
        // Covers each chat the reply names with an active run, queued here or not. The checkpoints
        // are saved before the drop below notifies listeners, so the run can already be loaded by
        // then. A chat without a run keeps the checkpoint it has.
        for (const auto &entry : chats.items()) {
            if (!entry.value().is_object())
                continue;
            const QString runId = jsonText(entry.value(), "activeRunId").trimmed();
            if (runId.isEmpty())
                continue;
            AiCursorDurableCheckpointHelper::instance().save(QString::fromStdString(entry.key()), runId, projectId, 0,
                                                              jsonText(entry.value(), "agentId"));
        }
    }
    _dropPromptsStartedPerMachineState(projectId, reply);
}

// Started means held minus pending. With a, b and c held and b and c pending, a leaves the queue
// and b and c stay held. A prompt d queued after the last accepted publish is not among the held
// ids, so its absence from the reply does not remove it.
bool AiAssistantPromptQueue::_dropPromptsStartedPerMachineState(const QString &projectId, const Json &reply)
{
    const QString project = projectId.trimmed();
    // An iterator into the hash, which an insertion could invalidate. It is therefore used for the
    // last time before `_markPromptQueuesChanged` runs.
    const auto held = _handedOffPromptIds.find(project);
    if (project.isEmpty() || held == _handedOffPromptIds.end() || held->isEmpty())
        return false;
    const std::optional<QSet<QString>> pending = handoffPendingIdsOf(reply);
    if (!pending)
        return false;
    QSet<QString> started = *held;
    started.subtract(*pending);
    if (started.isEmpty())
        return false;

    bool changed = false;
    for (auto &[chatId, items] : _promptQueues) {
        if (_promptQueueProjectOf(chatId) != project)
            continue;
        // Iterating a `tsl::ordered_map` gives read-only values, so the list is fetched again by
        // key to change it. The key exists, so nothing is inserted and the loop's iterators stay
        // valid.
        QList<AiPromptQueueItem> &list = _promptQueues[chatId];
        // An emptied list stays: the next publish tells the machine the
        // chat has nothing left.
        for (const AiPromptQueueItem &item : std::as_const(list)) {
            // Copied before the removal below destroys the item. When several prompts of one chat
            // have started, each overwrites the one before and the last in list order remains.
            if (started.contains(item.id))
                _promptsStartedByMachine.insert(chatId, item);
        }
        if (list.removeIf([&started](const AiPromptQueueItem &item) { return started.contains(item.id); }) > 0)
            changed = true;
    }
    // Done even when no list changed: a started prompt the user had already removed here must also
    // stop counting as held.
    held->subtract(started);
    m_store.saveMachineHeldIds(project, *held);
    if (changed) {
        // Stores without mirroring. A new publish from here would raise the generation and make
        // the publish that called this method give up before its send.
        _markPromptQueuesChanged(false);
        m_core._notifyUi();
    }
    return changed;
}

QCoro::Task<bool> AiAssistantPromptQueue::_promptStartedByMachine(QString chatId, QString itemId)
{
    const QString project = _promptQueueProjectOf(chatId);
    // A prompt the machine never accepted cannot have been started there, so the answer is false
    // without a call.
    if (project.isEmpty() || !_handedOffPromptIds.value(project).contains(itemId))
        co_return false;
    const std::weak_ptr<bool> alive = m_alive;
    std::optional<Json> reply;
    try {
        QCoro::Task<Json> reading = m_core.gateway().fetchPromptQueue(project);
        QCoro::Task<std::optional<Json>> bounded = waitAtMost(std::move(reading), kHandoffSendNowMachineReadLimitMs);
        reply = co_await std::move(bounded);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (!handoffErrorIsSleepingMachine(error))
            AiAssistantCore::logFailure(QStringLiteral("_dropPromptsTheMachineAlreadyStarted"), error);
    }
    // Neither a failed read nor one that ran out of time leaves a reply, and both count as not
    // started. The held set is looked up again because a publish or another reply may have changed
    // it during the wait.
    if (!reply || alive.expired() || !_handedOffPromptIds.value(project).contains(itemId))
        co_return false;
    const std::optional<QSet<QString>> pending = handoffPendingIdsOf(*reply);
    // A reply of the wrong shape gives false: without a list of pending ids, absence proves
    // nothing.
    const bool started = pending && !pending->contains(itemId);
    // Applies the whole reply, so other started prompts of the project leave their queues too, not
    // just the one asked about.
    _dropPromptsStartedPerMachineState(project, *reply);
    co_return started;
}

// ---- Runs the machine starts -------------------------------------------------------------------

QCoro::Task<void> AiAssistantPromptQueue::_processNextQueuedPrompt(std::optional<QString> preferredChatId)
{
    // An absent or empty preferred chat falls back to the selected one; with neither, nothing is
    // started.
    QString chatId = preferredChatId.value_or(QString());
    if (chatId.isEmpty())
        chatId = m_chat._selectedChatId.value_or(QString());
    // Spawned and not awaited: whoever waits for this method does not wait for the followed run,
    // which can last as long as the turn.
    if (!chatId.isEmpty())
        spawn(_followServerOwnedTurn(chatId), QStringLiteral("ControllerAiAssistant._followServerOwnedTurn"));
    co_return;
}

void AiAssistantPromptQueue::_startNextQueuedPrompt(const std::optional<QString> &preferredChatId)
{
    spawn(_processNextQueuedPrompt(preferredChatId), QStringLiteral("ControllerAiAssistant._processNextQueuedPrompt"));
}

void AiAssistantPromptQueue::_startResumeQueuedPromptsAfterEdit(const QString &chatId)
{
    spawn(_resumeQueuedPromptsAfterEdit(chatId), QStringLiteral("ControllerAiAssistant._resumeQueuedPromptsAfterEdit"));
}

QCoro::Task<void> AiAssistantPromptQueue::_continuePromptQueueAfterFinishedTurn(QString chatId)
{
    if (chatId.isEmpty())
        co_return;
    try {
        QCoro::Task<void> next = _processNextQueuedPrompt(chatId);
        co_await std::move(next);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_continuePromptQueueAfterFinishedTurn"),
                                    errorWithStack(errorText(std::current_exception())));
    }
}

QCoro::Task<void> AiAssistantPromptQueue::_followServerOwnedTurn(QString chatId)
{
    // Lives through the adoption, the storing of the message and the follow itself, so the count
    // stays raised until this coroutine ends.
    const MachineCallMark mark(_machineCallsInFlight);
    AiAssistantCore &core = m_core;
    // Evaluated anew at each use, because a local turn may begin in the chat during any of the
    // waits below.
    const auto busy = [&core, chatId] {
        const std::shared_ptr<TurnSession> session = core._turnOrNull(chatId);
        return session && session->record().isBusy();
    };
    if (busy())
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    QCoro::Task<AiMachineRunLookup> asking = m_delivery._adoptMachineActiveRun(chatId);
    const AiMachineRunLookup lookup = co_await std::move(asking);
    if (alive.expired() || lookup != AiMachineRunLookup::found)
        co_return;

    // Loaded after the adoption has reported a run; the run and project ids to follow are read
    // from this checkpoint.
    const std::optional<AiCursorDurableCheckpoint> checkpoint =
        AiCursorDurableCheckpointHelper::instance().load(chatId);
    const QString runId = checkpoint ? checkpoint->runId.trimmed() : QString();
    const QString projectId = checkpoint ? checkpoint->projectId.trimmed() : QString();
    QString userMessageId = m_delivery._latestCloudReattachUserMessageId(chatId).value_or(QString());
    const auto started = _promptsStartedByMachine.constFind(chatId);
    // A user message found above means none has to be written. The run and project ids are tested
    // here as well, so the remembered prompt is not used up when there is no run to attach it to.
    if (userMessageId.isEmpty() && started != _promptsStartedByMachine.cend() && !runId.isEmpty() &&
        !projectId.isEmpty() && !busy()) {
        // The run is one of this chat's queued prompts. Its user message is
        // the machine's to write where the hosted back end serves the chats;
        // the embedded one has nobody else, so the app writes it, as it
        // writes the run's reply.
        const AiPromptQueueItem item = started.value();
        // The item was copied first because this invalidates the iterator. Removing it before the
        // wait keeps a second follow of the same chat from storing the prompt twice.
        _promptsStartedByMachine.remove(chatId);
        QCoro::Task<QString> storing = _storeMachineStartedPrompt(chatId, projectId, item);
        userMessageId = co_await std::move(storing);
        if (alive.expired())
            co_return;
    }
    // Repeats the busy test after the possible wait for storing; following now would put a second
    // run on a chat that has started its own turn.
    if (runId.isEmpty() || projectId.isEmpty() || userMessageId.isEmpty() || busy())
        co_return;
    QCoro::Task<bool> following =
        m_controller.turnRunner().followLiveCloudRun(chatId, projectId, runId, userMessageId);
    co_await std::move(following);
}

// Shows the message first and saves it second. The parameters are taken by value, so they live in
// the coroutine's frame across the save.
QCoro::Task<QString> AiAssistantPromptQueue::_storeMachineStartedPrompt(QString chatId, QString projectId,
                                                                 AiPromptQueueItem item)
{
    AiAssistantTranscript &transcript = m_transcript;
    MessageModel message;
    // The id is made here and not by the store, so the run can be tied to the message even when
    // the save fails.
    message.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    message.projectId = projectId;
    message.chatId = chatId;
    message.role = MessageRole::user;
    message.content = item.text;
    // The clock gives milliseconds and the constructor takes microseconds: 1500 ms becomes
    // 1500000.
    message.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000);
    message.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
    AiOutgoingUserMessage::place(transcript, m_chat.selectedChatId(), chatId, message);
    m_core._notifyUi();
    const std::weak_ptr<bool> alive = m_alive;
    try {
        QCoro::Task<void> saving = transcript._persistMessageModelToFirestore(message);
        co_await std::move(saving);
    } catch (...) {
        // The run goes on and its reply still comes; only a restart would
        // miss the prompt, as it would miss one the machine failed to write.
        if (!alive.expired())
            AiAssistantCore::logFailure(QStringLiteral("_storeMachineStartedPrompt"),
                                        errorText(std::current_exception()));
    }
    co_return message.uid;
}

QCoro::Task<void> AiAssistantPromptQueue::_resumeQueuedPromptsAfterEdit(QString chatId)
{
    AiAssistantCore &core = m_core;
    // Ending an edit does not carry on a turn the user stopped, nor a chat whose prompt is still
    // open in the composer. A busy chat is left alone as well, since the end of its turn leads to
    // the next prompt.
    if (chatId.isEmpty() || core._isUserAbortedTurn(chatId) || _isComposerPromptEditForChat(chatId))
        co_return;
    if (const std::shared_ptr<TurnSession> session = core._turnOrNull(chatId); session && session->record().isBusy())
        co_return;
    QCoro::Task<void> next = _processNextQueuedPrompt(chatId);
    co_await std::move(next);
}

} // namespace orvane
