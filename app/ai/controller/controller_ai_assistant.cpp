/*
 * Builds the assistant's units, wires them to each other and gives the rest of the program one
 * object to call. Nearly every method passes its arguments to the unit that owns the matter and
 * returns that unit's answer, so state lives in the units and not here. Construction has two
 * phases: the initialiser list creates units from earlier ones, then the constructor body closes
 * the cycles that this order leaves open. The methods with steps of their own are
 * buildPlanFromMessage, reconcileSkillForAccount, turnRunner and dispose.
 */
#include "app/ai/controller/controller_ai_assistant.h"

#include "app/ai/activity/ai_turn_billing_intent_store.h"
#include "app/ai/composer/ai_prompt_queue_store.h"
#include "app/ai/composer/ai_unfinished_outgoing_store.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_edited_files.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_launch.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_skills.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_conversation_compaction.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/controller/ai_turn_context_preparation.h"
#include "app/ai/controller/ai_turn_file_baselines.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/core/app_container.h"
#include "app/platform/get_storage_helper.h"

namespace orvane {

// Supplies the application's environment, the shared prompt queue store and the local billing
// store, then delegates. The other two constructors let a caller supply these pieces instead.
ControllerAiAssistant::ControllerAiAssistant()
    : ControllerAiAssistant(AiAssistantEnvironment::app(), AiPromptQueueStore::instance(),
                            AiTurnBillingIntentStore::local())
{
}

// Adds only the shared storage helper. The building happens in the constructor below, so a new
// unit has to be added in one place.
ControllerAiAssistant::ControllerAiAssistant(std::unique_ptr<AiAssistantEnvironment> environment,
                                             AiPromptQueueStore &promptQueueStore,
                                             AiTurnBillingIntentStore billingIntentStore)
    : ControllerAiAssistant(std::move(environment), promptQueueStore, std::move(billingIntentStore),
                            GetStorageHelper::instance())
{
}

// Each unit receives dereferenced pointers to units made before it. C++ initialises members in the
// order the header declares them, whatever the order written here, so the declarations must follow
// the same sequence: m_chat has to exist before m_core takes *m_chat. Units given *this see a
// controller whose later members are still unset, so their constructors may keep the reference but
// must not call methods that forward to those members.
ControllerAiAssistant::ControllerAiAssistant(std::unique_ptr<AiAssistantEnvironment> environment,
                                             AiPromptQueueStore &promptQueueStore,
                                             AiTurnBillingIntentStore billingIntentStore, GetStorageHelper &storage)
    : m_environment(std::move(environment)),
      m_chat(std::make_unique<AiAssistantChat>(*m_environment, storage)),
      m_core(std::make_unique<AiAssistantCore>(*this, *m_chat, *m_environment)),
      m_transcript(std::make_unique<AiAssistantTranscript>(*m_core, *m_chat)),
      m_toolsCore(std::make_unique<AiAssistantToolsCore>(*m_core, *m_chat, *m_transcript, *m_environment)),
      m_skills(std::make_unique<AiAssistantSkills>(*m_core, *m_toolsCore, *m_environment, storage)),
      m_composer(std::make_unique<AiAssistantComposer>(*m_core, *m_chat, *m_toolsCore)),
      m_projectFiles(std::make_unique<AiAssistantProjectFiles>(*this, *m_core, *m_chat, *m_transcript, *m_toolsCore,
                                                               *m_environment, *m_skills)),
      m_editedFiles(std::make_unique<AiAssistantEditedFiles>(*this, *m_core, *m_chat, *m_transcript, *m_projectFiles,
                                                             *m_environment)),
      m_fileBaselines(
          std::make_unique<AiTurnFileBaselines>(*m_core, *m_projectFiles, *m_transcript, *m_environment)),
      m_streamDisplay(std::make_unique<AiAssistantStreamDisplay>(*this, *m_core, *m_chat, *m_fileBaselines)),
      m_settlement(std::make_unique<AiTurnBillingSettlement>(*m_core, *m_environment, std::move(billingIntentStore))),
      m_billing(std::make_unique<AiAssistantBilling>(*m_core, *m_chat, *m_environment, *m_settlement)),
      m_compaction(std::make_unique<AiConversationCompaction>(*m_toolsCore, *m_core, *m_chat, *m_transcript,
                                                              *m_environment, *m_billing)),
      m_delivery(std::make_unique<AiAssistantDelivery>(*this, *m_core, *m_chat, *m_transcript, *m_environment)),
      m_turnStop(std::make_unique<AiAssistantTurnStop>(*this, *m_core, *m_chat, *m_transcript, *m_environment)),
      m_launch(std::make_unique<AiAssistantLaunch>(*this, *m_core, *m_chat, *m_billing, *m_delivery, *m_turnStop,
                                                   *m_streamDisplay, *m_toolsCore)),
      m_send(std::make_unique<AiAssistantSend>(*this, *m_core, *m_chat, *m_transcript, *m_environment, *m_composer,
                                               *m_projectFiles, *m_launch)),
      m_promptQueue(std::make_unique<AiAssistantPromptQueue>(*this, promptQueueStore, *m_environment, *m_core, *m_chat,
                                                             *m_composer, *m_transcript, *m_toolsCore, *m_billing,
                                                             *m_delivery, *m_turnStop, *m_send, *m_skills)),
      m_questions(std::make_unique<AiAssistantQuestions>(*m_core, *m_chat, *m_transcript, *m_send, *m_streamDisplay,
                                                         *m_promptQueue)),
      m_turnContextPreparation(std::make_unique<AiTurnContextPreparation>(AiTurnContextPreparation::Units{
          *m_core, *m_chat, *m_transcript, *m_environment, *m_toolsCore, *m_composer, *m_compaction, *m_send,
          *m_turnStop, *m_streamDisplay, *m_editedFiles}))
{
    // The body hands over what could not be a constructor argument. The chat unit is created
    // before most others, so it learns of the controller only now that all units exist.
    m_chat->_bindController(*this);
    // The skills unit takes the tools core in its constructor, so the tools core can get the
    // skills only afterwards.
    m_toolsCore->useSkills(*m_skills);
    // The prompt queue is built from the chat, composer, delivery, turn stop and send units, and
    // each of them needs the queue in return. These five calls close that cycle; a further unit
    // that both feeds the queue and uses it needs its own call here.
    m_chat->usePromptQueue(*m_promptQueue);
    m_composer->usePromptQueue(*m_promptQueue);
    m_delivery->usePromptQueue(*m_promptQueue);
    m_turnStop->usePromptQueue(*m_promptQueue);
    m_send->usePromptQueue(*m_promptQueue);
    m_transcript->_bindController(*this);
    m_settlement->_bindController(*this);
    m_billing->useContextEstimates(*m_toolsCore);
    // Compaction and composer are likewise built on the tools core, which gets its references back
    // here.
    m_toolsCore->useCompaction(*m_compaction);
    m_toolsCore->useComposer(*m_composer);
    m_billing->_bindController(*this);
    // Stays last, so that anything the load reaches through the chat unit is already wired.
    m_chat->_loadComposerSettings();
}

// Defined here because destroying a unique_ptr needs the complete unit type, which the includes
// above provide. Members are destroyed in reverse order of declaration, so a unit goes before the
// ones it was built from.
ControllerAiAssistant::~ControllerAiAssistant() = default;

// Creates the runner on first use and returns the same one afterwards. Waiting until then means
// the factory receives a fully built controller; the factory port must be registered with the
// container before the first call.
AiTurnRunner &ControllerAiAssistant::turnRunner()
{
    if (!m_turnRunner)
        m_turnRunner = appContainer().port<AiTurnRunnerFactory>().create(*this);
    return *m_turnRunner;
}

// Takes ownership and destroys the runner held before, so references obtained from turnRunner() or
// its units() must not be used after a swap. A runner installed before first use means the factory
// is not asked. Installing null empties the slot, and the next turnRunner() call goes to the
// factory again.
void ControllerAiAssistant::installTurnRunner(std::unique_ptr<AiTurnRunner> runner) { m_turnRunner = std::move(runner); }

// Winds down work in an order that keeps dependencies usable: the stream first, then the timers
// and the chat subscription, then the core. The units themselves stay allocated until the
// destructor runs, so their references to each other remain valid throughout.
void ControllerAiAssistant::dispose()
{
    // Comes first because cancelling a stream may still need the core, which is disposed further
    // down.
    m_turnStop->cancelStream();
    m_turnStop->_foregroundCatchUpTimer.cancel();
    m_chat->_effectiveModeNoticeTimer.cancel();
    m_chat->_cancelEmptyChatsCacheFallback();
    // Released ahead of the core, so that the core is not disposed while this subscription is
    // still held.
    m_chat->_chatsSubscription.reset();
    m_launch->_runnerWaitTicker.cancel();
    m_core->dispose();
    // Without arguments, QObject::disconnect removes the connections made from this object's
    // signals, not those where it is the receiver. As the last step it lets signals raised by the
    // steps above still reach their listeners.
    disconnect();
}

// A plain function that returns the send unit's task directly, so no second coroutine frame is
// created. The prompt is taken by value and moved on, which keeps the task independent of the
// caller's string. buildPlanFromMessage passes this result on beside its own refusal sentences: a
// value is the reason nothing was sent, nullopt means there was no refusal.
QCoro::Task<std::optional<QString>> ControllerAiAssistant::sendPrompt(QString prompt, bool fromPromptQueue)
{
    return m_send->sendPrompt(std::move(prompt), fromPromptQueue);
}

// The two flags are neighbouring bools, so a call with them swapped still compiles. Check the
// order here and in the send unit together when changing either.
QCoro::Task<std::optional<QString>> ControllerAiAssistant::retryAssistantResponse(QString userMessageId,
                                                                                  bool keepAssistantWork,
                                                                                  bool restartSamePrompt)
{
    return m_send->retryAssistantResponse(std::move(userMessageId), keepAssistantWork, restartSamePrompt);
}

// The whole record moves into the task, so the caller need not keep it alive while the retry runs.
// The task is void, so no refusal text comes back this way.
QCoro::Task<void> ControllerAiAssistant::retryUnfinishedOutgoing(AiUnfinishedOutgoing record)
{
    return m_send->retryUnfinishedOutgoing(std::move(record));
}

QCoro::Task<std::optional<QString>> ControllerAiAssistant::resendEditedUserMessage(QString text, QString userMessageId)
{
    return m_send->resendEditedUserMessage(std::move(text), std::move(userMessageId));
}

QCoro::Task<std::optional<QString>> ControllerAiAssistant::deleteFailedUserMessage(QString userMessageId)
{
    return m_send->deleteFailedUserMessage(std::move(userMessageId));
}

// Goes to the delivery unit, unlike the retry and resend methods above, which go to the send unit.
QCoro::Task<std::optional<QString>> ControllerAiAssistant::continueInterruptedCloudRun(QString userMessageId)
{
    return m_delivery->continueInterruptedCloudRun(std::move(userMessageId));
}

// Const on these methods is shallow: a unique_ptr does not pass constness on to what it points to,
// so the compiler will not stop a const method here from calling a non-const method of a unit.
bool ControllerAiAssistant::shouldShowResponseFeedback(const QString &messageId) const
{
    return m_delivery->shouldShowResponseFeedback(messageId);
}

QCoro::Task<void> ControllerAiAssistant::prefetchResponseFeedbackStatus(QString messageId)
{
    return m_delivery->prefetchResponseFeedbackStatus(std::move(messageId));
}

// The comment is optional, so a rating can be given alone. Nullopt and an empty comment are
// different values, and both are passed on as they come.
QCoro::Task<std::optional<QString>> ControllerAiAssistant::submitResponseFeedback(QString messageId,
                                                                                 std::optional<QString> comment,
                                                                                 AiResponseFeedbackRating rating)
{
    return m_delivery->submitResponseFeedback(std::move(messageId), std::move(comment), rating);
}

bool ControllerAiAssistant::canBuildPlanForMessage(const QString &messageId) const
{
    return m_delivery->canBuildPlanForMessage(messageId);
}

std::optional<QString> ControllerAiAssistant::planBodyForMessage(const QString &messageId) const
{
    return m_delivery->planBodyForMessage(messageId);
}

std::optional<QString> ControllerAiAssistant::lastPlanBodyForSelectedChat() const
{
    return m_delivery->lastPlanBodyForSelectedChat();
}

void ControllerAiAssistant::updatePlanBodyForMessage(const QString &newBody, const QString &messageId)
{
    m_delivery->updatePlanBodyForMessage(newBody, messageId);
}

void ControllerAiAssistant::togglePlanChecklistItem(qsizetype lineIndex, const QString &messageId)
{
    m_delivery->togglePlanChecklistItem(lineIndex, messageId);
}

// The checks run from the broadest to the narrowest, so a missing chat is reported as such and not
// as a missing plan. Both parameters are held by value in the coroutine frame and stay valid
// across the await.
QCoro::Task<std::optional<QString>> ControllerAiAssistant::buildPlanFromMessage(QString messageId, bool parallel)
{
    const std::optional<QString> chatId = m_chat->selectedChatId();
    if (!chatId || chatId->isEmpty())
        co_return QStringLiteral("Start a conversation first.");
    // A missing plan and one of only whitespace both become an empty string here, so the single
    // isEmpty test below covers the two cases.
    const QString body = lastPlanBodyForSelectedChat().value_or(QString()).trimmed();
    if (!canBuildPlanForMessage(messageId) || body.isEmpty())
        co_return QStringLiteral("No reviewable plan on this message.");
    // Changed only once both checks have passed, so a refusal above leaves the user's mode alone.
    // It must come before the send for the prompt to go out under the new mode. The mode is not
    // put back afterwards, even when the send is refused.
    setAgentMode(parallel ? AiAgentMode::multitask : AiAgentMode::agent);
    // With parallel false and the body "1. Add login", the prompt is "Build this plan now.
    // Implement it completely:", a blank line, then "1. Add login".
    const QString prompt =
        (parallel ? QStringLiteral("Build this plan in parallel. Split independent work into Task subagents and "
                                   "implement everything:")
                  : QStringLiteral("Build this plan now. Implement it completely:"))
        + QStringLiteral("\n\n") + body;
    QCoro::Task<std::optional<QString>> sending = sendPrompt(prompt);
    // A refusal by the send unit reaches the caller unchanged, in the same form as the two
    // sentences above.
    const std::optional<QString> refused = co_await std::move(sending);
    co_return refused;
}

// The three notifiers belong to the core and are returned by reference, so a listener must not use
// them after the controller is gone. Being separate, they let a view subscribe to one surface
// without hearing the others.
AiSurfaceNotifier &ControllerAiAssistant::streamSurface() { return m_core->streamSurface; }
AiSurfaceNotifier &ControllerAiAssistant::editorSurface() { return m_core->editorSurface; }
AiSurfaceNotifier &ControllerAiAssistant::usageChipSurface() { return m_core->usageChipSurface; }

std::optional<QString> ControllerAiAssistant::composerError() const { return m_core->composerError(); }
void ControllerAiAssistant::clearComposerError() { m_core->clearComposerError(); }
std::optional<AiTurnCriticResult> ControllerAiAssistant::activeTurnCriticResult() const
{
    return m_core->activeTurnCriticResult();
}
std::optional<AiTurnPlan> ControllerAiAssistant::activeTurnPlan() const { return m_core->activeTurnPlan(); }
// Answered by the transcript unit, while the turn's plan and critic result above come from the
// core.
std::optional<QString> ControllerAiAssistant::latestAssistantMessageId() const
{
    return m_transcript->latestAssistantMessageId();
}

// The busy and streaming questions are passed to the core with nothing cached or combined here, so
// two calls in a row can differ as a turn moves on. Code that needs one consistent answer should
// ask once and keep the result.
bool ControllerAiAssistant::anyTurnBusy() const { return m_core->anyTurnBusy(); }
bool ControllerAiAssistant::hasPendingChatTurnWork() const { return m_core->hasPendingChatTurnWork(); }
bool ControllerAiAssistant::anyAgentWorkBusy() const { return m_core->anyAgentWorkBusy(); }
bool ControllerAiAssistant::hasPendingChatTurnWorkForProject(const QString &projectId) const
{
    return m_core->hasPendingChatTurnWorkForProject(projectId);
}
bool ControllerAiAssistant::hasPendingVisibleProjectTurnWork() const
{
    return m_core->hasPendingVisibleProjectTurnWork();
}
bool ControllerAiAssistant::isTurnBusy(const QString &chatId) const { return m_core->isTurnBusy(chatId); }
int ControllerAiAssistant::busyAgentCountForProject(const QString &projectId) const
{
    return m_core->busyAgentCountForProject(projectId);
}
bool ControllerAiAssistant::isSelectedChatTurnBusy() const { return m_core->isSelectedChatTurnBusy(); }
bool ControllerAiAssistant::isSelectedChatTurnFinishing() const { return m_core->isSelectedChatTurnFinishing(); }
bool ControllerAiAssistant::isAnyChatStreaming() const { return m_core->isAnyChatStreaming(); }
bool ControllerAiAssistant::isStreaming() const { return m_core->isStreaming(); }
bool ControllerAiAssistant::isStreamingInSelectedChat() const { return m_core->isStreamingInSelectedChat(); }
bool ControllerAiAssistant::isTurnCancelledForCloudStart() const { return m_core->isTurnCancelledForCloudStart(); }
// The exception in this group: the transcript is asked, not the core.
bool ControllerAiAssistant::isSelectedChatRestorePending() const
{
    return m_transcript->isSelectedChatRestorePending();
}
bool ControllerAiAssistant::hasPendingToolBudgetResume() const { return m_core->hasPendingToolBudgetResume(); }
bool ControllerAiAssistant::canMutateProjectWorkspace() const { return m_core->canMutateProjectWorkspace(); }

// Keeping, querying and releasing the cloud turn on quit all go to the turn stop unit, so that
// decision has a single owner. The queue handoff for the same exit belongs to the prompt queue.
void ControllerAiAssistant::keepCloudTurnOnLocalStreamDrop() { m_turnStop->keepCloudTurnOnLocalStreamDrop(); }
bool ControllerAiAssistant::quitKeepsCloudTurn() const { return m_turnStop->quitKeepsCloudTurn(); }
QCoro::Task<void> ControllerAiAssistant::publishPromptQueueHandoffForExit()
{
    return m_promptQueue->publishPromptQueueHandoffForExit();
}
void ControllerAiAssistant::releaseQuitKeepsCloudTurn() { m_turnStop->releaseQuitKeepsCloudTurn(); }
QCoro::Task<void> ControllerAiAssistant::letInFlightTextPromptReachTheProjectComputer()
{
    return m_turnStop->letInFlightTextPromptReachTheProjectComputer();
}

// All four window and lifecycle events go to the unit that also owns the foreground catch-up
// timer, which dispose cancels.
void ControllerAiAssistant::onAppLifecyclePaused() { m_turnStop->onAppLifecyclePaused(); }
void ControllerAiAssistant::noteAppNotInFront() { m_turnStop->noteAppNotInFront(); }
void ControllerAiAssistant::onAppLifecycleResumed() { m_turnStop->onAppLifecycleResumed(); }
void ControllerAiAssistant::onWindowFocusGained() { m_turnStop->onWindowFocusGained(); }

void ControllerAiAssistant::detachForegroundKeepBackgroundTurns() { m_chat->detachForegroundKeepBackgroundTurns(); }
void ControllerAiAssistant::discardParkedProject(const QString &projectId)
{
    m_chat->discardParkedProject(projectId);
}

// The launch unit holds the wait's reason, start time and ticker, and dispose cancels that ticker
// directly.
void ControllerAiAssistant::noteRunnerQueueState(const QString &reason) { m_launch->noteRunnerQueueState(reason); }
void ControllerAiAssistant::clearRunnerWait() { m_launch->clearRunnerWait(); }
// Returns a reference to the launch unit's own string, so its text can change under a caller that
// holds on to it. Copy it before a co_await or before storing it.
const QString &ControllerAiAssistant::runnerQueueReason() const { return m_launch->_runnerQueueState; }
// Nullopt means there is no start time; it must not be turned into 0, which would read as a wait
// since the epoch.
std::optional<qint64> ControllerAiAssistant::runnerWaitStartedAtMs() const
{
    return m_launch->_runnerWaitStartedAt;
}

void ControllerAiAssistant::onPersonalCursorApiKeyUpdated() { m_billing->onPersonalCursorApiKeyUpdated(); }

bool ControllerAiAssistant::orvaneSkillEnabled() const { return m_skills->orvaneSkillEnabled(); }

QCoro::Task<void> ControllerAiAssistant::setOrvaneSkillEnabled(bool enabled)
{
    return m_skills->setOrvaneSkillEnabled(enabled);
}

// Account-dependent settings live in two units, so both are brought up to date here, the skill
// first. Passing true asks the skills unit to notify, which a silent refresh would leave out.
void ControllerAiAssistant::reconcileSkillForAccount()
{
    m_skills->refreshEffectiveSkill(true);
    m_chat->hydrateComposerSettingsFromAccount();
}
void ControllerAiAssistant::syncSkillsForProject() { m_skills->syncSkillsForProject(); }
void ControllerAiAssistant::refreshEffectiveSkill(bool notify) { m_skills->refreshEffectiveSkill(notify); }
void ControllerAiAssistant::refreshDiscoveredCustomSkills(bool notify) { m_skills->refreshDiscoveredCustomSkills(notify); }

QCoro::Task<std::optional<QString>> ControllerAiAssistant::importCustomSkill(QString sourcePath)
{
    return m_skills->importCustomSkill(std::move(sourcePath));
}

QCoro::Task<std::optional<QString>> ControllerAiAssistant::removeCustomSkill(QString folderName)
{
    return m_skills->removeCustomSkill(std::move(folderName));
}

// The flag precedes the folder name, the same order the skills unit expects.
QCoro::Task<void> ControllerAiAssistant::setCustomSkillEnabled(bool enabled, QString folderName)
{
    return m_skills->setCustomSkillEnabled(enabled, std::move(folderName));
}

QList<AiCustomSkill> ControllerAiAssistant::discoveredCustomSkills() const { return m_skills->discoveredCustomSkills(); }
// A QSet has no dependable iteration order, so use this form for membership tests and the list
// form below wherever the sequence matters.
QSet<QString> ControllerAiAssistant::enabledCustomSkillFolderIds() const
{
    return m_skills->enabledCustomSkillFolderIds();
}

QStringList ControllerAiAssistant::enabledCustomSkillFolderIdList() const
{
    return m_skills->enabledCustomSkillFolderIdList();
}
// Asked of the tools core, whereas the add-on ids come from the skills unit. The tools core knows
// the skills only through the useSkills call in the constructor.
QStringList ControllerAiAssistant::effectiveSkillIds() const { return m_toolsCore->effectiveSkillIds(); }
QStringList ControllerAiAssistant::effectiveAddonSkillIds() const { return m_skills->effectiveAddonSkillIds(); }
bool ControllerAiAssistant::canOpenSkillMenu() const { return m_skills->canOpenSkillMenu(); }
QString ControllerAiAssistant::skillDisplayLabel() const { return m_skills->skillDisplayLabel(); }

QCoro::Task<AiPromptOptimizationPreflight> ControllerAiAssistant::preflightPromptOptimization(QString draftText)
{
    return m_chat->preflightPromptOptimization(std::move(draftText));
}

// Prompt optimisation runs in the chat unit, but its cost badge below comes from billing, so a
// change to the feature touches both.
QCoro::Task<std::optional<QString>> ControllerAiAssistant::regeneratePromptWithAi()
{
    return m_chat->regeneratePromptWithAi();
}

QString ControllerAiAssistant::promptOptimizationCostBadge() const { return m_billing->promptOptimizationCostBadge(); }
qsizetype ControllerAiAssistant::queuedPromptCountForChat(const QString &chatId) const
{
    return m_promptQueue->queuedPromptCountForChat(chatId);
}

void ControllerAiAssistant::armOpenDefaultChatOnFirstEntry(const QString &projectId)
{
    m_chat->armOpenDefaultChatOnFirstEntry(projectId);
}
bool ControllerAiAssistant::isOpenDefaultChatArmed(const QString &projectId) const
{
    return m_chat->isOpenDefaultChatArmed(projectId);
}

void ControllerAiAssistant::loadForProject() { m_chat->loadForProject(); }

void ControllerAiAssistant::ensureSessionForOpenProject() { m_chat->ensureSessionForOpenProject(); }

void ControllerAiAssistant::selectChat(const QString &chatId) { m_chat->selectChat(chatId); }

void ControllerAiAssistant::closeChatTab(const QString &chatId) { m_chat->closeChatTab(chatId); }

// A nullopt title and an empty one are kept apart on the way to the chat unit.
QCoro::Task<std::optional<QString>> ControllerAiAssistant::createChat(bool inheritComposer,
                                                                      std::optional<QString> title)
{
    return m_chat->createChat(inheritComposer, std::move(title));
}

QCoro::Task<std::optional<QString>> ControllerAiAssistant::forkChatFromMessage(QString messageId)
{
    return m_chat->forkChatFromMessage(std::move(messageId));
}

// The id is owned by the task. A reference could point into the very chat entry that the deletion
// removes and dangle before the work is done.
QCoro::Task<void> ControllerAiAssistant::deleteChat(QString chatId) { return m_chat->deleteChat(std::move(chatId)); }

QCoro::Task<void> ControllerAiAssistant::renameChat(QString chatId, QString title)
{
    return m_chat->renameChat(std::move(chatId), std::move(title));
}

QCoro::Task<void> ControllerAiAssistant::toggleChatFavorite(QString chatId)
{
    return m_chat->toggleChatFavorite(std::move(chatId));
}

QCoro::Task<void> ControllerAiAssistant::toggleChatPinned(QString chatId)
{
    return m_chat->toggleChatPinned(std::move(chatId));
}

// The indexes are passed on as given, with no clamping at this level, so they should come from the
// tab order as it stands at the call.
void ControllerAiAssistant::reorderOpenChatTabs(int from, int to) { m_chat->reorderOpenChatTabs(from, to); }

void ControllerAiAssistant::setPromptText(const QString &text, bool notify) { m_composer->setPromptText(text, notify); }

QCoro::Task<std::optional<QString>> ControllerAiAssistant::deleteSingleChatMessage(QString messageId)
{
    return m_transcript->deleteSingleChatMessage(std::move(messageId));
}

void ControllerAiAssistant::stopStreaming() { m_turnStop->stopStreaming(); }

// Returns a task, unlike stopStreaming, so a caller leaving the workspace can await it before
// going on. Without a project id, the nullopt is left for the turn stop unit to interpret.
QCoro::Task<void> ControllerAiAssistant::abortActiveTurnForWorkspaceLeave(std::optional<QString> leavingProjectId)
{
    return m_turnStop->abortActiveTurnForWorkspaceLeave(std::move(leavingProjectId));
}

QCoro::Task<void> ControllerAiAssistant::stopTurnsForMachineChange(QString projectId)
{
    return m_turnStop->stopTurnsForMachineChange(std::move(projectId));
}

QCoro::Task<void> ControllerAiAssistant::prepareForProjectSwitch(QString previousProjectId)
{
    return m_turnStop->prepareForProjectSwitch(std::move(previousProjectId));
}

// ---- Prompt queue ---------------------------------------------------------------------------------

bool ControllerAiAssistant::enqueuePrompt(const QString &text, const std::optional<QString> &chatId)
{
    // The optional chat id is passed through unresolved; no selected chat is filled in here.
    return m_promptQueue->enqueuePrompt(text, chatId);
}

QString ControllerAiAssistant::composeOutgoingUserMessage(const QString &text, bool includeChips) const
{
    return m_composer->composeOutgoingUserMessage(text, includeChips);
}

// Owning the id keeps it valid for the task even if the queue item it was read from goes away
// meanwhile.
QCoro::Task<std::optional<QString>> ControllerAiAssistant::sendQueuedPromptNow(QString itemId)
{
    return m_promptQueue->sendQueuedPromptNow(std::move(itemId));
}

void ControllerAiAssistant::removeQueuedPrompt(const QString &itemId) { m_promptQueue->removeQueuedPrompt(itemId); }

void ControllerAiAssistant::reorderQueuedPrompt(int oldIndex, int newIndex)
{
    m_promptQueue->reorderQueuedPrompt(oldIndex, newIndex);
}

void ControllerAiAssistant::restoreQueuedPromptToComposer(const QString &itemId)
{
    m_promptQueue->restoreQueuedPromptToComposer(itemId);
}

void ControllerAiAssistant::clearPromptQueue() { m_promptQueue->clearPromptQueue(); }

void ControllerAiAssistant::cancelComposerPromptEdit() { m_promptQueue->cancelComposerPromptEdit(); }

// The list is a snapshot: later changes to the queue do not show in it. Qt's implicit sharing
// keeps the copy cheap until one side is modified.
QList<AiPromptQueueItem> ControllerAiAssistant::promptQueue() const { return m_promptQueue->promptQueue(); }

qsizetype ControllerAiAssistant::queuedPromptCount() const { return m_promptQueue->queuedPromptCount(); }

bool ControllerAiAssistant::isSelectedChatQueuePending() const { return m_promptQueue->isSelectedChatQueuePending(); }

bool ControllerAiAssistant::canQueueInSelectedChat() const { return m_promptQueue->canQueueInSelectedChat(); }

std::optional<QString> ControllerAiAssistant::editingQueuedPromptId() const
{
    return m_promptQueue->editingQueuedPromptId();
}

bool ControllerAiAssistant::isEditingQueuedPromptInSelectedChat() const
{
    return m_promptQueue->isEditingQueuedPromptInSelectedChat();
}

// AiTurnPromptSections takes its earlier turns from this same tools core method, so a change to
// the window's contents also changes what the agent is told. The method is not const, so it cannot
// be called through a const controller.
ConversationContextWindow ControllerAiAssistant::contextWindow() { return m_toolsCore->contextWindow(); }

AiContextUsageReport ControllerAiAssistant::buildContextUsageReport(bool fullDiscovery)
{
    return m_toolsCore->buildContextUsageReport(fullDiscovery);
}

void ControllerAiAssistant::ensureUsageChipFresh() { m_toolsCore->ensureUsageChipFresh(); }

AiContextUsageReport ControllerAiAssistant::usagePanelFallbackReport()
{
    return m_toolsCore->usagePanelFallbackReport();
}

// Budget settings sit in an object inside the tools core. It is fetched anew on each call and no
// reference to it is stored here.
qint64 ControllerAiAssistant::contextTokenBudget() const { return m_toolsCore->contextBudget().contextTokenBudget(); }

QList<qint64> ControllerAiAssistant::contextBudgetPresets() const
{
    return m_toolsCore->contextBudget().contextBudgetPresets();
}

bool ControllerAiAssistant::canConfigureContextBudget() const
{
    return m_toolsCore->contextBudget().canConfigureContextBudget();
}

std::optional<QString> ControllerAiAssistant::selectedContextBudgetTierId() const
{
    return m_toolsCore->contextBudget().selectedContextBudgetTierId();
}

void ControllerAiAssistant::setContextBudgetTier(const QString &tierId)
{
    m_toolsCore->contextBudget().setContextBudgetTier(tierId);
}

// Unlike the tier setter above, this returns a task, so a caller that depends on the new budget
// should await it.
QCoro::Task<void> ControllerAiAssistant::setContextTokenBudget(qint64 tokens)
{
    return m_toolsCore->contextBudget().setContextTokenBudget(tokens);
}

// Takes no target state, so a caller that wants a particular outcome has to check
// isMessageExcludedFromContext first.
QCoro::Task<void> ControllerAiAssistant::toggleMessageInContext(QString messageId)
{
    return m_toolsCore->toggleMessageInContext(std::move(messageId));
}

QCoro::Task<void> ControllerAiAssistant::clearContextExclusions() { return m_toolsCore->clearContextExclusions(); }

bool ControllerAiAssistant::isMessageExcludedFromContext(const QString &messageId) const
{
    return m_toolsCore->isMessageExcludedFromContext(messageId);
}

// ---- Composer settings --------------------------------------------------------------------------

void ControllerAiAssistant::setAgentMode(AiAgentMode mode) { m_chat->setAgentMode(mode); }
void ControllerAiAssistant::setSelectedModelId(const QString &modelId) { m_chat->setSelectedModelId(modelId); }
void ControllerAiAssistant::setAutoModel(bool enabled) { m_chat->setAutoModel(enabled); }
void ControllerAiAssistant::setMaxMode(bool enabled) { m_chat->setMaxMode(enabled); }
void ControllerAiAssistant::setFastMode(bool enabled) { m_chat->setFastMode(enabled); }
void ControllerAiAssistant::setThinkingEnabled(bool enabled) { m_chat->setThinkingEnabled(enabled); }
void ControllerAiAssistant::setModelEffort(AiModelEffort effort) { m_chat->setModelEffort(effort); }
void ControllerAiAssistant::setVideoKeyframeVisionOptIn(bool enabled) { m_chat->setVideoKeyframeVisionOptIn(enabled); }
// The getters that read a chat field directly give the stored choice as it is. thinkingEnabled and
// modelEffort go through methods instead, so use those and not the fields behind them.
AiAgentMode ControllerAiAssistant::agentMode() const { return m_chat->_agentMode; }
QString ControllerAiAssistant::selectedModelId() const { return m_chat->_selectedModelId; }
bool ControllerAiAssistant::autoModel() const { return m_chat->_autoModel; }
bool ControllerAiAssistant::maxMode() const { return m_chat->_maxMode; }
bool ControllerAiAssistant::fastMode() const { return m_chat->_fastMode; }
bool ControllerAiAssistant::thinkingEnabled() const { return m_chat->thinkingEnabled(); }
AiModelEffort ControllerAiAssistant::modelEffort() const { return m_chat->modelEffort(); }
bool ControllerAiAssistant::videoKeyframeVisionOptIn() const { return m_chat->_videoKeyframeVisionOptIn; }
QStringList ControllerAiAssistant::recentModelIds() const { return m_chat->_recentModelIds; }
AiModelSettingsCapabilities ControllerAiAssistant::modelSettingsCapabilities() const
{
    return m_chat->modelSettingsCapabilities();
}
bool ControllerAiAssistant::supportsEffort() const { return m_chat->supportsEffort(); }
bool ControllerAiAssistant::supportsThinkingToggle() const { return m_chat->supportsThinkingToggle(); }
bool ControllerAiAssistant::supportsFast() const { return m_chat->supportsFast(); }
QString ControllerAiAssistant::modelDisplayLabel() const { return m_chat->modelDisplayLabel(); }
std::optional<QString> ControllerAiAssistant::effectiveModeNotice() const { return m_chat->_effectiveModeNotice; }
// Also the second step of reconcileSkillForAccount. Called alone, it leaves out that method's
// skill refresh.
void ControllerAiAssistant::hydrateComposerSettingsFromAccount() { m_chat->hydrateComposerSettingsFromAccount(); }

// ---- Project files and the files turns edit ---------------------------------------------

QList<FileModel> ControllerAiAssistant::effectiveFileModels() const { return m_projectFiles->effectiveFileModels(); }

// A plain QString cannot tell an empty file from an absent one, so an empty result proves nothing
// about existence. The question below about session content is a separate call for that reason.
QString ControllerAiAssistant::contentForPath(const QString &path) const { return m_projectFiles->contentForPath(path); }

bool ControllerAiAssistant::hasSessionContentForPath(const QString &path) const
{
    return m_projectFiles->hasSessionContentForPath(path);
}

QStringList ControllerAiAssistant::editedFilePathsForChat(const QString &chatId)
{
    return m_editedFiles->editedFilePathsForChat(chatId);
}

// Edits noticed on disk go to the edited files unit, while content changes made through the
// controller go to project files just below.
void ControllerAiAssistant::noteDiskEditDuringActiveTurn(const QString &path)
{
    m_editedFiles->noteDiskEditDuringActiveTurn(path);
}

// Content comes before path and both are QString, so a swapped call compiles and would hand over
// the path as the file's text. The two flags are independent: a caller can change content without
// a notification and still invalidate the context.
void ControllerAiAssistant::updateFileContentLocal(const QString &content, const QString &path,
                                                   bool invalidateContext, bool notify)
{
    m_projectFiles->updateFileContentLocal(content, path, invalidateContext, notify);
}

void ControllerAiAssistant::deleteFileLocal(const QString &path) { m_projectFiles->deleteFileLocal(path); }

QCoro::Task<void> ControllerAiAssistant::pullChangedCloudPath(QString path)
{
    return m_projectFiles->pullChangedCloudPath(std::move(path));
}

// Nullopt means there is no diff activity for the path, which differs from an activity that holds
// no changes.
std::optional<AiFileDiffActivity> ControllerAiAssistant::fileDiffActivityForWorkspacePath(const QString &path) const
{
    return m_editedFiles->fileDiffActivityForWorkspacePath(path);
}

QCoro::Task<void> ControllerAiAssistant::reloadDiskFileModels(bool notify)
{
    return m_projectFiles->reloadDiskFileModels(notify);
}

// ---- Agent questions ---------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> ControllerAiAssistant::submitQuestionAnswer(QString messageId,
                                                                                std::optional<QString> typedText,
                                                                                AiQuestionPrompt question,
                                                                                QStringList selectedOptionIds)
{
    // Typed text and chosen options travel in one call, so an answer can carry either or both.
    // Everything is moved, leaving the task with its own copy of the question even if the message
    // on screen is redrawn.
    return m_questions->submitQuestionAnswer(std::move(messageId), std::move(typedText), std::move(question),
                                             std::move(selectedOptionIds));
}

// Looked up by message and question together, since a question id alone does not say which message
// it belongs to.
std::optional<QString> ControllerAiAssistant::questionAnswerFor(const QString &messageId,
                                                                const QString &questionId) const
{
    return m_questions->questionAnswerFor(messageId, questionId);
}

// ---- Composer contents -------------------------------------------------------------------------

QList<AiComposerContextChip> ControllerAiAssistant::composerContextChips()
{
    return m_composer->composerContextChips();
}

void ControllerAiAssistant::removeComposerContextChip(const QString &chipId)
{
    m_composer->removeComposerContextChip(chipId);
}

void ControllerAiAssistant::removePendingAttachment(const QString &attachmentId)
{
    m_composer->removePendingAttachment(attachmentId);
}

// The offsets refer to the prompt text as it is at the call. Apply the selection before any other
// edit to the text, or the range will cover the wrong characters.
void ControllerAiAssistant::applyComposerSlashSelection(const AiComposerSlashItem &item, int start, int end)
{
    m_composer->applyComposerSlashSelection(item, start, end);
}

void ControllerAiAssistant::addExplorerTargetToPrompt(ProjectExplorerTargetKind kind, const QString &path)
{
    m_composer->addExplorerTargetToPrompt(kind, path);
}

// Dropped paths, picked files and the file picker are three ways into the composer unit with the
// same result type, so callers can handle their outcome in one way.
QCoro::Task<std::optional<QString>> ControllerAiAssistant::attachDroppedPaths(QStringList paths)
{
    return m_composer->attachDroppedPaths(std::move(paths));
}

QCoro::Task<std::optional<QString>> ControllerAiAssistant::attachPickedFiles(QList<ChatPickedFile> files)
{
    return m_composer->attachPickedFiles(std::move(files));
}

QCoro::Task<std::optional<QString>> ControllerAiAssistant::pickAndAttachFiles()
{
    return m_composer->pickAndAttachFiles();
}

// Names its chat explicitly, unlike setPromptText, so the caller must pass the id of the chat
// whose stashed text is meant and not rely on the selection.
void ControllerAiAssistant::repairStashedComposerPrompt(const QString &chatId, const QString &text)
{
    m_composer->repairStashedComposerPrompt(chatId, text);
}

} // namespace orvane
