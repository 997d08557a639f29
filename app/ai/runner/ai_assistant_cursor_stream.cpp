#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/activity/ai_cursor_verify_orchestrator.h"
#include "app/ai/activity/ai_cursor_usage_billing_helper.h"
#include "app/ai/activity/ai_turn_planner.h"
#include "app/ai/composer/ai_context_budget_helper.h"
#include "app/ai/composer/orvane_stack_meta_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_assistant_skills.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_ask_bridge_helper.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/ai/model/ai_skill_records.h"
#include "app/ai/runner/ai_assistant_agent_branch.h"
#include "app/ai/runner/ai_assistant_live_reply_checkpoints.h"
#include "app/ai/runner/ai_assistant_stack_infrastructure.h"
#include "app/ai/runner/ai_assistant_turn_files.h"
#include "app/ai/runner/ai_assistant_turn_start_display.h"
#include "app/ai/sessions/cloud_assistant_message_id.h"
#include "app/core/async.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/secret_redaction.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "app/workspace/cursor_agent_client.h"

#include <QFuture>
#include <QPromise>
#include <QRegularExpression>

#include <qcoro/qcorofuture.h>

namespace orvane {
namespace {

// How long the turn waits for the agent credential's check.
constexpr qint64 kAgentCredentialCheckLimitMs = 110'000;

} // namespace

AiAssistantCursorStream::AiAssistantCursorStream(ControllerAiAssistant &controller, CursorAgentService &service)
    : m_controller(controller), m_core(controller.core()), m_chat(controller.chat()),
      m_promptQueue(controller.promptQueues()), m_skills(controller.skills()), m_transcript(controller.transcript()), m_delivery(controller.delivery()),
      m_environment(controller.environment()), m_toolsCore(controller.toolsCore()),
      m_turnContext(controller.turnContextPreparation()),
      m_send(controller.send()), m_questions(controller.questions()), m_composer(controller.composer()),
      m_projectFiles(controller.projectFiles()), m_editedFiles(controller.editedFiles()),
      m_turnStop(controller.turnStop()), m_settlement(controller.settlement()),
      m_baselines(controller.fileBaselines()),
      m_billing(controller.billing()), m_streamDisplay(controller.streamDisplay()), m_service(service),
      m_infrastructure(std::make_unique<AiAssistantStackInfrastructure>(m_core, m_environment, service)),
      m_files(std::make_unique<AiAssistantTurnFiles>(m_core, m_projectFiles, m_editedFiles, m_toolsCore, m_environment, m_streamDisplay,
                                                     m_baselines)),
      m_checkpoints(std::make_unique<AiAssistantLiveReplyCheckpoints>(*this, m_core, m_chat, m_transcript)),
      m_startDisplay(std::make_unique<AiAssistantTurnStartDisplay>(*this, m_core, m_chat, m_delivery, m_streamDisplay,
                                                                   m_toolsCore, m_turnStop, m_baselines))
{
}

AiAssistantCursorStream::~AiAssistantCursorStream() { *m_alive = false; }

AiTurnRunnerUnits AiAssistantCursorStream::units()
{
    return {branches(), *m_infrastructure, *m_files, *m_checkpoints, *m_startDisplay};
}

QCoro::Task<void> AiAssistantCursorStream::flushInFlightTranscriptsForExit()
{
    return m_checkpoints->flushInFlightTranscriptsForExit();
}

AiAssistantCore &AiAssistantCursorStream::core() const { return m_core; }

AiRunnerOwner AiAssistantCursorStream::_owner() const { return {m_alive, core().aliveFlag()}; }

// ---- Running one turn --------------------------------------------------------------------

QCoro::Task<void> AiAssistantCursorStream::startAgentStream(QString chatId, QList<AiChatContent> contents,
                                                            QList<CursorSendImage> images, QString projectId)
{
    const QString chat = chatId.trimmed();
    if (chat.isEmpty())
        co_return;
    std::function<QCoro::Task<void>(TurnScope)> body = [this, contents, images, projectId](TurnScope scope) {
        return _runBoundTurn(std::move(scope), contents, images, projectId);
    };
    try {
        QCoro::Task<void> bound = core()._runWithTurn<void>(chat, std::move(body));
        co_await std::move(bound);
    } catch (...) {
        // The bound body reports on the chat; this is only the last guard.
        AiAssistantCore::logFailure(QStringLiteral("_startAgentStream"), errorText(std::current_exception()));
    }
}

QCoro::Task<void> AiAssistantCursorStream::_startCursorAgentStream(TurnScope scope, QList<AiChatContent> contents,
                                                                   QList<CursorSendImage> images, QString projectId)
{
    const AiRunnerOwner owner = _owner();
    // Billing refused the turn already, or the user stopped it before it got here.
    if (core()._streamBillingHalted(scope)) {
        QCoro::Task<void> failed = _finishCursorTurnAfterFailure(
            scope, core()._turn(scope).record().composerError.value_or(QString()), projectId);
        co_await std::move(failed);
        co_return;
    }
    if (core()._isUserAbortedTurn(scope.chatId)) {
        m_turnStop._finalizeAbortedOutgoingPipeline(scope.chatId);
        co_return;
    }
    const QString projectRoot = m_toolsCore._projectRootForTurn(scope.chatId, projectId);
    if (projectRoot.trimmed().isEmpty()) {
        const QString notReady = QStringLiteral("Project folder is not ready on disk. Export or open the project, then retry.");
        core()._setComposerError(scope, notReady);
        QCoro::Task<void> failed = _finishCursorTurnAfterFailure(scope, notReady, projectId);
        co_await std::move(failed);
        co_return;
    }
    TurnSession &turn = core()._turn(scope);
    // Nothing to ask: the turn fails before any token is held.
    if (_extractLatestUserPrompt(contents).isEmpty()) {
        const QString blank = QStringLiteral("Enter a message to send.");
        core()._setComposerError(scope, blank);
        QCoro::Task<void> failed = _finishCursorTurnAfterFailure(scope, blank, projectId);
        co_await std::move(failed);
        co_return;
    }
    turn.resetForNewSend(projectId, projectRoot);

    // A gateway that cannot run the agent fails the turn before any token
    // is held.
    std::optional<QString> unhealthy;
    try {
        QCoro::Task<void> ping = m_service.pingWorkspace();
        co_await std::move(ping);
    } catch (...) {
        unhealthy = errorText(std::current_exception());
    }
    if (owner.gone())
        co_return;
    if (unhealthy) {
        m_startDisplay->setCursorComposerError(scope, *unhealthy);
        QCoro::Task<void> failed = _finishCursorTurnAfterFailure(scope, *unhealthy, projectId);
        co_await std::move(failed);
        co_return;
    }
    // A subscription an earlier leg left behind must not feed this turn.
    QCoro::Task<void> cancelled = core()._turn(scope).cancelStreamSubscription();
    co_await std::move(cancelled);
    if (owner.gone())
        co_return;
    {
        TurnSession &fresh = core()._turn(scope);
        fresh.dropStreamSubscription();
        fresh.forgetLastTouches();
        const QString resolvedModel = m_chat._resolvedFirebaseModelId();
        const std::optional<AiModelOption> option = AiModelCatalog::findById(resolvedModel);
        fresh.chooseModel(resolvedModel, option ? option->label : resolvedModel);
    }
    m_streamDisplay._patchStreamDisplayForTurnPhase(scope, QStringLiteral("Starting AI assistant\u2026"));
    m_startDisplay->armStartAttachTimeout(scope);

    // Whatever throws from here on ends the turn failed with its text: left
    // to the caller's guard it would keep the turn running and the composer
    // busy with nothing behind them.
    std::optional<QString> thrown;
    try {
        QCoro::Task<void> prepared = _prepareAndRunCursorTurn(scope, contents, images, projectId, projectRoot);
        co_await std::move(prepared);
    } catch (...) {
        thrown = errorText(std::current_exception());
    }
    if (!thrown || owner.gone())
        co_return;
    QCoro::Task<void> failed = _failStartedTurnOnError(scope, *thrown, projectId);
    co_await std::move(failed);
}

QCoro::Task<void> AiAssistantCursorStream::_prepareAndRunCursorTurn(TurnScope scope, QList<AiChatContent> contents,
                                                                    QList<CursorSendImage> images, QString projectId,
                                                                    QString projectRoot)
{
    const AiRunnerOwner owner = _owner();

    // The agent's credential is checked before any token is held; a check
    // that does not answer in time fails the turn all the same.
    std::optional<QString> refused;
    try {
        QCoro::Task<std::optional<QString>> validating = CursorAgentClient::instance().validateApiKey();
        QCoro::Task<std::optional<std::optional<QString>>> checking =
            waitAtMost(std::move(validating), kAgentCredentialCheckLimitMs);
        const std::optional<std::optional<QString>> checked = co_await std::move(checking);
        refused = checked ? *checked : std::optional<QString>(QStringLiteral("auth_check_timed_out"));
    } catch (...) {
        refused = errorText(std::current_exception());
    }
    if (owner.gone())
        co_return;
    if (refused) {
        m_startDisplay->setCursorComposerError(scope, *refused);
        QCoro::Task<void> failed = _finishCursorTurnAfterFailure(scope, *refused, projectId);
        co_await std::move(failed);
        co_return;
    }

    // A new prompt is checked against the budget before any token is held;
    // a restart of the same prompt was checked when it first went out.
    if (!m_send._restartSamePrompt) {
        QCoro::Task<bool> fits = m_toolsCore.finalizeContextBudgetForCursorSend(scope.chatId);
        const bool budgetAllows = co_await std::move(fits);
        if (owner.gone())
            co_return;
        if (!budgetAllows) {
            QCoro::Task<void> failed = _finishCursorTurnAfterFailure(
                scope, core()._turn(scope).record().composerError.value_or(QString()), projectId);
            co_await std::move(failed);
            co_return;
        }
    }

    m_streamDisplay._patchStreamDisplayForTurnPhase(scope, QStringLiteral("Starting the turn\u2026"));
    {
        TurnSession &starting = core()._turn(scope);
        starting.useModelParams(m_toolsCore._resolveCursorTurnModelParams(
            starting.record().modelId.value_or(m_chat._resolvedFirebaseModelId())));
    }
    QCoro::Task<bool> check =
        m_billing._ensureSufficientBalanceForCursorTurn(scope, scope.chatId, contents, projectId);
    const bool mayRun = co_await std::move(check);
    if (owner.gone())
        co_return;
    // The check shows its own sentence when it refuses.
    if (!mayRun || core()._streamBillingHalted(scope)) {
        QCoro::Task<void> failed = _finishCursorTurnAfterFailure(
            scope, core()._turn(scope).record().composerError.value_or(QString()), projectId);
        co_await std::move(failed);
        co_return;
    }
    core()._turn(scope).markBillingSettlementPending();
    // The turn's working folder: the chat's own project, else the one it was started in.
    const QString workingDirectory = m_toolsCore._agentCwdForChat(scope.chatId, projectRoot);
    // The plan and the references it names come first: a prompt whose
    // reference is ambiguous is answered with the question before any run.
    QCoro::Task<void> planned =
        _runOrvaneTurnPlannerIfNeeded(scope, workingDirectory, _extractLatestUserPrompt(contents));
    co_await std::move(planned);
    if (owner.gone() || core()._isUserAbortedTurn(scope.chatId))
        co_return;
    if (_answerWithClarificationQuestion(scope)) {
        QCoro::Task<void> finished =
            _finishAgentStream(scope, projectId, core()._turn(scope).record().streamingLegText);
        co_await std::move(finished);
        co_return;
    }
    // The skills the plan asks for, within those in effect; the MAX extras
    // only when the turn's skill budget and the context budget leave room.
    m_skills.refreshEffectiveSkill(false);
    const std::optional<AiTurnPlan> turnPlan = core()._turn(scope).record().activeTurnPlan;
    const QStringList skillIds = AiTurnPlanner::instance().skillIdsFromPlan(turnPlan, m_toolsCore.effectiveSkillIds());
    m_streamDisplay._patchStreamDisplayForTurnPhase(scope, QStringLiteral("Getting ready\u2026"));
    core()._notifyUi();
    const bool designHeavy =
        turnPlan && (turnPlan->designBriefRequired || turnPlan->intent == AiTurnIntent::newFeature
                     || turnPlan->intent == AiTurnIntent::scaffold || turnPlan->intent == AiTurnIntent::uiPolish);
    const qint64 skillBudget = AiContextBudgetHelper::orvaneSkillBudgetForTurn(
        m_controller.contextTokenBudget(), m_toolsCore._cursorToolNamesByChatId.value(scope.chatId), designHeavy,
        workingDirectory);
    const AiSkillTurnSignals skillSignals = _skillSignalsForBudget(_buildSkillTurnSignals(scope, skillIds), skillBudget);
    // A re-sent prompt found the project prepared when it first went out.
    const bool restartSamePrompt = m_send._restartSamePrompt;
    m_send._restartSamePrompt = false;
    // The private skill context goes with the run; what it costs counts
    // against the chat's context.
    const OrvaneCursorSkillContext skillContext = m_service.prepareTurn(
        workingDirectory, core()._selectedProjectTypeId().value_or(QString()), skillSignals, skillIds);
    m_toolsCore._skillPromptTokensByChatId.insert(scope.chatId,
                                                              _skillPromptTokensForContext(skillContext.text));
    QCoro::Task<void> usage = m_toolsCore._persistContextUsageForChat(scope.chatId);
    co_await std::move(usage);
    if (owner.gone())
        co_return;
    m_service.attachWorkspaceToUi(projectRoot);
    const QString prompt = _extractLatestUserPrompt(contents);
    const QString body = _extractUserRequestBody(prompt);
    const QString projectTypeId = core()._selectedProjectTypeId().value_or(QString());
    if (restartSamePrompt) {
        m_infrastructure->resolveStackMeta(workingDirectory, projectTypeId);
    } else {
        QCoro::Task<void> prepared = m_infrastructure->prepareOrvaneCursorStackInfrastructure(
            workingDirectory, projectTypeId, body.isEmpty() ? prompt : body);
        co_await std::move(prepared);
    }
    if (owner.gone() || core()._isUserAbortedTurn(scope.chatId))
        co_return;
    m_streamDisplay._patchStreamDisplayForTurnPhase(scope, _runStartPhaseForTurn(core()._turn(scope).record()));

    const AiCursorModeContract contract = AiCursorModeContract::forEffectiveMode(
        core()._turn(scope).record().effectiveAgentModeForTurn.value_or(m_toolsCore._turnAgentMode));
    const QString requestText = body.isEmpty() ? prompt : body;
    QCoro::Task<std::optional<QString>> resuming =
        _resolveHarnessResumeSection(scope, core()._turn(scope).record().activeTurnPlan, requestText);
    const std::optional<QString> resumeSection = co_await std::move(resuming);
    if (owner.gone() || core()._isUserAbortedTurn(scope.chatId))
        co_return;
    const QString composed =
        _composeCursorTaskMessage(scope, static_cast<int>(m_controller.contextTokenBudget()), resumeSection, contract,
                                  skillContext, _ideContextSectionForMode(), requestText);
    QCoro::Task<QString> seeded = _seedReferenceDesignBriefIfNeeded(scope, images, composed, prompt);
    const QString taskMessage = co_await std::move(seeded);
    if (owner.gone() || core()._isUserAbortedTurn(scope.chatId))
        co_return;
    // The user may have changed the model, its speed or its thinking while
    // the turn prepared: the run goes with the choice made last, the model
    // and its parameters together.
    TurnSession &starting = core()._turn(scope);
    const QString modelId = m_chat._resolvedFirebaseModelId();
    starting.useModelParams(m_toolsCore._resolveCursorTurnModelParams(modelId));
    QCoro::Task<void> run = _runCursorAgentSend(scope, true, taskMessage, modelId, projectId, workingDirectory,
                                                starting.record().cursorTurnModelParams, images);
    co_await std::move(run);
    if (owner.gone())
        co_return;
    QCoro::Task<void> ended = _endStartedTurn(scope, projectId, contents, modelId, projectRoot);
    co_await std::move(ended);
}

// ---- Agent questions ------------------------------------------------------------------

void AiAssistantCursorStream::_rebindLiveAnswersOnSeal(const QString &chatId, const QString &messageId)
{
    // Answers on the live reply are those of the chat on screen.
    if (m_chat.selectedChatId() == chatId)
        m_questions._rebindStreamingQuestionAnswers(messageId);
}

// ---- Pieces the other operations call -------------------------------------------------

QCoro::Task<void> AiAssistantCursorStream::cancelActiveCursorRun(QString chatId)
{
    if (m_turnStop.quitKeepsCloudTurn())
        co_return;
    const QString chat = chatId.trimmed();
    if (!chat.isEmpty()) {
        // A run left running on the project machine is the machine's to end.
        if (m_delivery._detachedCloudRunChatIds.contains(chat))
            co_return;
        QCoro::Task<void> one = _cancelCursorRunForChat(chat);
        co_await std::move(one);
        co_return;
    }
    // A snapshot: cancelling may end sessions while the loop runs.
    const AiRunnerOwner owner = _owner();
    const QStringList chats = core()._sessionChatIds();
    for (const QString &id : chats) {
        QCoro::Task<void> one = _cancelCursorRunForChat(id);
        co_await std::move(one);
        if (owner.gone())
            co_return;
    }
}

QCoro::Task<void> AiAssistantCursorStream::_cancelCursorRunForChat(QString chatId)
{
    // Quitting may begin while an earlier chat's cancel is on its way.
    if (m_turnStop.quitKeepsCloudTurn()
        || m_delivery._detachedCloudRunChatIds.contains(chatId))
        co_return;
    if (const auto inFlight = _cancelsInFlight.constFind(chatId); inFlight != _cancelsInFlight.cend()) {
        QFuture<void> sent = *inFlight;
        co_await sent;
        co_return;
    }
    const std::shared_ptr<TurnSession> session = core()._turnOrNull(chatId);
    if (!session)
        co_return;
    // Copied: the session may be gone when the cancel answers. Before the
    // run attached, its billed turn names it to the gateway.
    const QString turnId = session->record().billingTurnId.value_or(QString()).trimmed();
    const QString runId = session->record().runId.value_or(QString()).trimmed();
    QString projectId = session->record().projectId.value_or(QString()).trimmed();
    if (projectId.isEmpty())
        projectId = m_chat._projectId.value_or(QString()).trimmed();
    if ((!turnId.isEmpty() || !runId.isEmpty()) && !projectId.isEmpty()) {
        bool cancelled = false;
        const AiRunnerOwner owner = _owner();
        auto sent = std::make_shared<QPromise<void>>();
        sent->start();
        _cancelsInFlight.insert(chatId, sent->future());
        try {
            QCoro::Task<bool> cancel = m_service.cancelRun(runId, projectId, turnId);
            cancelled = co_await std::move(cancel);
        } catch (...) {
            AiAssistantCore::logFailure(QStringLiteral("_cancelCursorRunForChat"),
                                        errorText(std::current_exception()));
        }
        if (!owner.gone())
            _cancelsInFlight.remove(chatId);
        sent->finish();
        if (owner.gone())
            co_return;
        // A run the gateway may still be running must not be resumed by
        // the chat's next send.
        if (!cancelled)
            _freshSendChatIds.insert(chatId);
    }
    // The local run is forgotten whatever the gateway said.
    session->forgetRun();
}


// ---- Pure helpers ---------------------------------------------------------------------------

QString AiAssistantCursorStream::_composerErrorMessage(const QString &error)
{
    return AiAssistantDelivery::_composerErrorMessage(error);
}

QList<MessageModel> AiAssistantCursorStream::_upsertAssistantMessage(const MessageModel &message,
                                                                     const QList<MessageModel> &transcript)
{
    return AiAssistantTranscript::_upsertAssistantMessage(message, transcript);
}

bool AiAssistantCursorStream::_sameMessageList(const QList<MessageModel> &a, const QList<MessageModel> &b)
{
    return AiAssistantTranscript::_sameMessageList(a, b);
}

} // namespace orvane
