/*
 * Ends chat turns for different causes: a stop, an interrupt, a failure, leaving a workspace or a
 * machine change. These paths describe the cause in an AiAbortOptions and go through
 * _abortActiveTurn; some then wait for the remote run, the stream or the billing settlements.
 * prepareForProjectSwitch and cancelStream do not call it: they persist open billing intents, and
 * cancelStream then cancels subscriptions and timers while the sessions stay registered.
 */
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"

#include "app/ai/composer/ai_parked_project_session.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_conversation_compaction.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/spawn.h"

#include <QFuture>

#include <qcoro/qcorofuture.h>

namespace orvane {

void AiAssistantTurnStop::stopStreaming()
{
    spawn(_stopStreamingRevertingUnsafeWrites(), QStringLiteral("stopStreaming"));
}

QCoro::Task<void> AiAssistantTurnStop::_stopStreamingRevertingUnsafeWrites()
{
    QStringList targets;
    // The selected chat goes first whether or not it is busy, then the other busy ones. With A
    // selected and A and B busy, the list is A, B, because contains() keeps A from being added
    // twice.
    if (const std::optional<QString> selected = m_chat.selectedChatId(); selected && !selected->isEmpty())
        targets << *selected;
    for (const QString &chatId : m_core._sessionChatIds()) {
        const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
        if (session && session->record().isBusy() && !targets.contains(chatId))
            targets << chatId;
    }
    // Reached only with no chat selected and no session busy: the streaming chat is tried first,
    // then the bound one. If both are empty, nothing is aborted.
    if (targets.isEmpty()) {
        std::optional<QString> fallback = m_core._streamingChatId(TurnScope::unbound());
        if (!fallback || fallback->isEmpty())
            fallback = m_core._boundChatId;
        if (fallback && !fallback->isEmpty())
            targets << *fallback;
    }
    AiAbortOptions stop;
    stop.sealPartialStreamOnAbort = true;
    for (const QString &chatId : targets)
        _abortActiveTurn(chatId, true, stop);
    co_return;
}

// The id is taken by value because it is used again after an await, when a caller's reference
// might be gone.
QCoro::Task<void> AiAssistantTurnStop::_abortChatTurnForUserInterrupt(QString chatId)
{
    if (chatId.isEmpty())
        co_return;
    // Interrupting takes the run back from the project machine.
    m_controller.delivery()._detachedCloudRunChatIds.remove(chatId);
    AiAbortOptions interrupt;
    interrupt.sealPartialStreamOnAbort = true;
    _abortActiveTurn(chatId, true, interrupt);
    QCoro::Task<void> cancel = m_controller.turnRunner().cancelActiveCursorRun(chatId);
    co_await std::move(cancel);
    // Looked up after the await, since the session may have been removed while the cancel was
    // under way.
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    if (!session)
        co_return;
    session->clearRunResume();
    QCoro::Task<void> unsubscribe = session->cancelStreamSubscription();
    co_await std::move(unsubscribe);
}

void AiAssistantTurnStop::_abortChatTurnAfterFailure(const QString &chatId, const QString &failureMessage,
                                                     bool billWork, bool sealPartialStream)
{
    if (chatId.isEmpty())
        return;
    AiAbortOptions failure;
    // Marks the abort as a failure rather than the user's act; the other paths here leave this
    // option at its default.
    failure.asUserInterrupt = false;
    failure.failureMessage = failureMessage;
    failure.sealPartialStreamOnAbort = sealPartialStream;
    _abortActiveTurn(chatId, billWork, failure);
}

QCoro::Task<void> AiAssistantTurnStop::abortActiveTurnForWorkspaceLeave(std::optional<QString> leavingProjectId)
{
    const QString leaving = leavingProjectId.value_or(QString()).trimmed();
    // A blank project id means the chats of all sessions; otherwise only those of the project
    // being left. The queues below are dropped over the same scope.
    const QStringList chats = leaving.isEmpty() ? m_core._sessionChatIds() : _turnChatIdsOfProject(leaving);
    AiAbortOptions leave;
    if (!leaving.isEmpty())
        leave.leavingProjectId = leaving;
    for (const QString &chatId : chats)
        _abortActiveTurn(chatId, true, leave);
    if (leaving.isEmpty()) {
        m_promptQueue->_clearAllPromptQueues();
    } else {
        for (const QString &chatId : chats)
            m_promptQueue->dropQueueOfChat(chatId);
    }
    // Read after the aborts: the chain now ends with their settlements.
    QFuture<void> settlements = m_controller.settlement().settlementsDone();
    co_await settlements;
}

QCoro::Task<void> AiAssistantTurnStop::stopTurnsForMachineChange(QString projectId)
{
    const QString project = projectId.trimmed();
    if (project.isEmpty())
        co_return;
    // The list is taken once, but each session is looked up at its turn, because the awaits in
    // between can end or remove sessions.
    const QStringList chats = _turnChatIdsOfProject(project);
    for (const QString &chatId : chats) {
        // Idle chats lose their queue too; only the interrupt below depends on a busy turn.
        m_promptQueue->dropQueueOfChat(chatId);
        const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
        if (!session || !session->record().isBusy())
            continue;
        QCoro::Task<void> interrupt = _abortChatTurnForUserInterrupt(chatId);
        co_await std::move(interrupt);
    }
}

QCoro::Task<void> AiAssistantTurnStop::prepareForProjectSwitch(QString projectId)
{
    // A blank id falls back to the open project, as it does in cancelStream; unlike there, an id
    // that is still blank is passed on.
    QString project = projectId.trimmed();
    if (project.isEmpty())
        project = m_environment.openProjectId().value_or(QString()).trimmed();
    // Turns keep running; only their billing records must survive a reload.
    AiTurnBillingSettlement &settlement = m_controller.settlement();
    settlement._persistOpenTurnBillingIntentsBeforeReload(project);
    settlement._scheduleOpenBillingIntentRecovery();
    co_return;
}

void AiAssistantTurnStop::cancelStream()
{
    AiAssistantChat &chat = m_chat;
    QString project = chat._projectId.value_or(QString()).trimmed();
    if (project.isEmpty())
        project = m_environment.openProjectId().value_or(QString()).trimmed();
    // Done before any stream is cancelled, while the sessions still hold their open turns. Without
    // a project id this step is skipped.
    if (!project.isEmpty())
        m_controller.settlement()._persistOpenTurnBillingIntentsBeforeReload(project);

    if (chat._chatsSubscription)
        chat._chatsSubscription->cancel();
    for (const QString &chatId : m_core._sessionChatIds()) {
        const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
        if (!session)
            continue;
        // This method is not a coroutine, so the cancels are spawned and may finish after it has
        // returned.
        if (session->record().streamSubscription)
            spawn(session->cancelStreamSubscription(), QStringLiteral("cancelStream"));
        session->cancelTimers();
    }
    chat._effectiveModeNoticeTimer.cancel();
    m_controller.composer()._promptDraftNotifyTimer.cancel();
    m_controller.toolsCore()._usageChipRefreshTimer.cancel();
    m_controller.compaction().cancelProactiveCompaction();
    chat._chatsSubscription.reset();
}

QStringList AiAssistantTurnStop::_turnChatIdsOfProject(const QString &projectId) const
{
    // Sessions whose record names no project are passed along as well; the helper decides about
    // them with the chat unit's own project id at hand.
    QList<std::pair<QString, std::optional<QString>>> turnProjects;
    for (const QString &chatId : m_core._sessionChatIds()) {
        if (const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId))
            turnProjects.append({chatId, session->record().projectId});
    }
    return AiParkedProjectSessionHelper::chatIdsForProject(m_chat._projectId, projectId, turnProjects);
}

} // namespace orvane
