#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/runner/ai_assistant_live_reply_checkpoints.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "app/workspace/workspace_gateway_client.h"

#include <QPromise>

namespace orvane {
namespace {

const QString &followResumingLabel()
{
    static const QString label = QStringLiteral("Resuming…");
    return label;
}

} // namespace

QCoro::Task<bool> AiAssistantCursorStream::followLiveCloudRun(QString chatId, QString projectId, QString runId,
                                                              std::optional<QString> userMessageId)
{
    const QString chat = chatId.trimmed();
    const QString run = runId.trimmed();
    if (chat.isEmpty() || run.isEmpty())
        co_return false;
    std::function<QCoro::Task<bool>(TurnScope)> body = [this, projectId, run, userMessageId](TurnScope scope) {
        return _followBoundRun(std::move(scope), projectId, run, userMessageId);
    };
    const AiRunnerOwner owner = _owner();
    try {
        QCoro::Task<bool> bound = core()._runWithTurn<bool>(chat, std::move(body));
        const bool attached = co_await std::move(bound);
        co_return attached;
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_followLiveCloudRun"),
                                    errorWithStack(errorText(std::current_exception())));
    }
    if (owner.gone())
        co_return false;
    // The follow ends its turn itself once it started; this is the last guard.
    if (const std::shared_ptr<TurnSession> session = core()._turnOrNull(chat))
        session->endFollowingRun();
    co_return false;
}

void AiAssistantCursorStream::_reattachDetachedCloudRunIfStillOpen(const QString &chatId, const QString &projectId)
{
    const QString chat = chatId.trimmed();
    AiAssistantDelivery &delivery = m_delivery;
    if (chat.isEmpty() || m_turnStop.quitKeepsCloudTurn()
        || !delivery._detachedCloudRunChatIds.contains(chat) || core().gateway().isUnreachable())
        return;
    const qint64 now = Clock::instance().nowMs();
    const auto last = _lastReattachAttemptAt.constFind(chat);
    if (last != _lastReattachAttemptAt.cend() && now - *last < kReattachSpacingMs) {
        // One try waits for the 5-second mark; asking again changes nothing.
        TimerHandle &retry = _reattachRetryTimers[chat];
        if (!retry.isActive()) {
            const AiRunnerOwner owner = _owner();
            retry = Clock::instance().singleShot(*last + kReattachSpacingMs - now, [this, owner, chat, projectId] {
                if (!owner.gone())
                    _reattachDetachedCloudRunIfStillOpen(chat, projectId);
            });
        }
        return;
    }
    const std::shared_ptr<TurnSession> session = core()._turnOrNull(chat);
    if (session && session->record().followingCloudRun)
        return;
    QString runId = session ? session->record().runId.value_or(QString()).trimmed() : QString();
    if (runId.isEmpty()) {
        // The turn this machine ran has ended; its checkpoint names the run.
        if (const std::optional<AiCursorDurableCheckpoint> checkpoint =
                AiCursorDurableCheckpointHelper::instance().load(chat))
            runId = checkpoint->runId.trimmed();
    }
    const QString userMessageId = delivery._latestCloudReattachUserMessageId(chat).value_or(QString()).trimmed();
    if (runId.isEmpty() || userMessageId.isEmpty())
        return;
    _lastReattachAttemptAt.insert(chat, now);
    _reattachRetryTimers.value(chat).cancel();
    delivery._detachedCloudRunChatIds.remove(chat);
    spawn(_followReattachedRun(chat, projectId, runId, userMessageId),
          QStringLiteral("ControllerAiAssistant._followLiveCloudRun"));
}

QCoro::Task<void> AiAssistantCursorStream::_followReattachedRun(QString chatId, QString projectId, QString runId,
                                                                QString userMessageId)
{
    const AiRunnerOwner owner = _owner();
    QCoro::Task<bool> follow = followLiveCloudRun(chatId, projectId, runId, userMessageId);
    const bool attached = co_await std::move(follow);
    if (owner.gone() || attached || m_delivery._detachedCloudRunChatIds.contains(chatId))
        co_return;
    // Nothing was left to follow: without this the message would wait for
    // a reply that never comes, and the chat's queue behind it.
    AiAssistantDelivery &delivery = m_delivery;
    if (const std::shared_ptr<TurnSession> session = core()._turnOrNull(chatId)) {
        if (session->record().isStreaming || session->record().isActiveTurn || session->record().agentTurnCompleter)
            delivery._completeAgentTurn(chatId);
    }
    delivery._releaseCloudReattachPlaceholder(chatId);
    const QString sentence = _composerErrorMessage(
        AiCursorDeliveryHelper::userMessageFor(QStringLiteral("durable_stream_ended")));
    std::function<QCoro::Task<void>(TurnScope)> fail = [this, sentence, userMessageId](TurnScope scope) {
        return m_delivery._markPendingUserTurnFailed(std::move(scope), sentence, userMessageId);
    };
    try {
        QCoro::Task<void> failed = core()._runWithTurn<void>(chatId, std::move(fail));
        co_await std::move(failed);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_followLiveCloudRun"), errorText(std::current_exception()));
    }
}

QCoro::Task<bool> AiAssistantCursorStream::_followBoundRun(TurnScope scope, QString projectId, QString runId,
                                                           std::optional<QString> userMessageId)
{
    const AiRunnerOwner owner = _owner();
    const QString chatId = scope.chatId;
    // The machine's queue and the chat's checkpoint can both ask for the run
    // after a restart; the follow already reading it is the one, up to its
    // sealed reply.
    if (_runFollowed(chatId, runId))
        co_return true;
    const std::optional<AiCursorDurableCheckpoint> checkpoint =
        AiCursorDurableCheckpointHelper::instance().load(chatId);
    // Only the chat's own resume point says where the run's log is to be
    // read from; without it nothing is followed and the turn is untouched.
    if (!checkpoint || checkpoint->runId != runId)
        co_return false;
    const quint64 mark = _takeRunFollow(chatId, runId);
    std::exception_ptr thrown;
    bool attached = false;
    try {
        QCoro::Task<bool> reading = _followTakenRun(scope, projectId, *checkpoint, userMessageId, mark);
        attached = co_await std::move(reading);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (owner.gone())
        co_return false;
    _releaseRunFollow(chatId, mark);
    if (thrown)
        std::rethrow_exception(thrown);
    co_return attached;
}

QCoro::Task<bool> AiAssistantCursorStream::_followTakenRun(TurnScope scope, QString projectId,
                                                           AiCursorDurableCheckpoint from,
                                                           std::optional<QString> userMessageId, quint64 mark)
{
    const AiRunnerOwner owner = _owner();
    const QString chatId = scope.chatId;
    const QString runId = from.runId;
    QString project = projectId.trimmed();
    if (project.isEmpty())
        project = m_chat._projectId.value_or(QString()).trimmed();
    if (project.isEmpty())
        project = from.projectId;

    AiAssistantDelivery &delivery = m_delivery;
    delivery._resetTurnFinishGuards(chatId);
    TurnSession &turn = core()._turn(scope);
    turn.beginFollowingRun(runId, from.afterSeq, userMessageId, project, from.agentId, Clock::instance().nowMs());
    core()._setIsStreaming(scope, true);
    if (from.afterSeq != 0 && turn.record().streamingLegBuffer.isEmpty()) {
        // The session that streamed before the break ended with this
        // machine's part of the turn; what it streamed is the stored copy
        // of the reply, and the events after the resume point add to it.
        const QString replyId = m_checkpoints->bindInFlightReplyId(turn);
        for (const MessageModel &stored : _transcriptOfChat(chatId)) {
            if (stored.uid != replyId || stored.role != MessageRole::assistant)
                continue;
            if (!AiDeliveryErrorHelper::isDeliveryErrorText(stored.content))
                turn.adoptStoredReply(stored.content);
            break;
        }
    }
    turn.ensureTurnCompleter();
    core()._clearUserAbortedTurn(chatId);
    delivery._cloudRunDeadChatIds.remove(chatId);
    const QString messageId = userMessageId.value_or(QString());
    delivery._clearDeliveryErrorForUserMessage(messageId);
    m_streamDisplay._patchStreamDisplayForTurnPhase(scope, followResumingLabel());
    core()._notifyUi();
    QCoro::Task<void> pending =
        delivery._setUserMessageAssistantDeliveryStatus(MessageAssistantDeliveryStatus::pending, messageId);
    co_await std::move(pending);
    if (owner.gone())
        co_return false;

    std::optional<QString> failure;
    // The leg reads the run's log from the chat's resume point; a follow
    // never starts a run of its own.
    _catchingUpChatIds.insert(chatId);
    turn.requestRunResume();
    try {
        const AiActiveTurnSession &reading = core()._turn(scope).record();
        const QString modelId = reading.modelId.value_or(m_chat._selectedModelId);
        const QString root = reading.projectRoot.value_or(CloudWorkspaceHelper::virtualRoot(project));
        QCoro::Task<void> leg = _runCursorAgentSend(scope, false, QStringLiteral("Continue."), modelId, project, root,
                                                    std::nullopt);
        co_await std::move(leg);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (owner.gone())
        co_return false;
    _catchingUpChatIds.remove(chatId);

    TurnSession &ended = core()._turn(scope);
    // A log that ends without its done event was cut off: the reply may be
    // incomplete, and the run may go on from the resume point the leg kept.
    if (!failure && delivery._detachedCloudRunChatIds.contains(chatId))
        failure = QStringLiteral("durable_stream_ended");
    if (!failure && !ended.record().composerErrorRaw.value_or(QString()).trimmed().isEmpty())
        failure = ended.record().composerErrorRaw;
    if (failure)
        AiAssistantCore::logFailure(QStringLiteral("_followLiveCloudRun"), errorWithStack(*failure));
    ended.endFollowingRun();
    // Cut off again: the run may still go on. This machine's part of the
    // turn ends and the next attempt follows it at the 5-second mark; a
    // failure would be refused for a detached chat and leave it busy.
    if (delivery._detachedCloudRunChatIds.contains(chatId)) {
        // The next follow of the run is started from the release.
        _releaseRunFollow(chatId, mark);
        QCoro::Task<void> released = _releaseDetachedTurn(scope, project);
        co_await std::move(released);
        co_return false;
    }
    // A sealed reply starts the chat's next queued prompt from the finish.
    QCoro::Task<void> end = _endFollowedRun(scope, project, failure);
    co_await std::move(end);
    co_return true;
}

bool AiAssistantCursorStream::_runFollowed(const QString &chatId, const QString &runId) const
{
    const auto it = _followedRuns.constFind(chatId);
    return it != _followedRuns.cend() && it->runId == runId;
}

quint64 AiAssistantCursorStream::_takeRunFollow(const QString &chatId, const QString &runId)
{
    const quint64 mark = ++_followMarks;
    _followedRuns.insert(chatId, FollowedRun{runId, mark});
    return mark;
}

void AiAssistantCursorStream::_releaseRunFollow(const QString &chatId, quint64 mark)
{
    const auto it = _followedRuns.find(chatId);
    if (it != _followedRuns.end() && it->mark == mark)
        _followedRuns.erase(it);
}

} // namespace orvane
