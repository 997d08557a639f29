/*
 * Prepares a turn before it is sent: it routes the mode, pins the project, resets per-turn
 * context, compacts the chat and looks up references in the workspace. The outer method limits the
 * time and logs failures, while the body does the steps in order. As waits can outlast the turn or
 * the controller, each step that resumes checks the alive flag and a mark of the turn it began
 * with before it stores anything. The remaining methods supply project roots, paths and recent
 * texts to those steps, drop cached context, and estimate tokens for billing.
 */
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_edited_files.h"
#include "app/ai/controller/ai_assistant_tools_core.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_conversation_compaction.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_outgoing_context_estimate.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"

#include <algorithm>

namespace orvane {
namespace {

// Covers the whole preparation, including the reference lookup, whose own 12 s limit lies within
// these 45 s.
constexpr qint64 kOutgoingPrepLimitMs = 45000;
constexpr qint64 kReferenceLookupLimitMs = 12000;
constexpr qsizetype kRelevanceMessageCount = 12;

const QString kPrepStartingTurn = QStringLiteral("Starting the turn…");
const QString kPrepScanningWorkspace = QStringLiteral("Scanning workspace…");
const QString kPrepRoutingMode = QStringLiteral("Routing mode…");
const QString kPrepPreparingTurn = QStringLiteral("Preparing turn…");

// Only modes that act on the project pin the turn to it; Auto is routed
// before this point, and Ask and Plan read without writing.
bool contextPrepModePinsProject(AiAgentMode mode)
{
    return mode == AiAgentMode::agent || mode == AiAgentMode::debug || mode == AiAgentMode::multitask;
}

// Absent, empty and blank text all come out as an empty string, so callers need a single isEmpty()
// test.
QString contextPrepTrimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

} // namespace

// ---- Preparation ----------------------------------------------------------------

QCoro::Task<AiContextPlan> AiAssistantToolsCore::_prepareContextForOutgoingTurn(TurnScope scope, QString chatId,
                                                                                QString prompt)
{
    // A window that closes while a step waits takes this controller with it;
    // the steps then end where they stand.
    const std::weak_ptr<bool> alive = m_alive;
    try {
        QCoro::Task<AiContextPlan> body = _prepareContextForOutgoingTurnBody(scope, chatId, prompt);
        // Reaching the limit yields an empty optional and ends only the waiting. The body may
        // still be running, which is why it keeps its own alive and turn checks.
        const std::optional<AiContextPlan> finished = co_await waitAtMost(std::move(body), kOutgoingPrepLimitMs);
        if (alive.expired())
            co_return AiContextPlan{};
        // A timeout is logged and not thrown, so control still reaches the abort handling below.
        if (!finished)
            AiAssistantCore::logFailure(QStringLiteral("_prepareContextForOutgoingTurn"), QStringLiteral("timed out"));
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_prepareContextForOutgoingTurn"),
                                    errorWithStack(errorText(std::current_exception())));
        co_return AiContextPlan{};
    }
    // A user abort makes the body return early without finishing the turn's state; that is done
    // here, once the waiting is over.
    if (m_core._isUserAbortedTurn(chatId))
        m_controller.turnStop()._finalizeAbortedOutgoingPipeline(chatId);
    co_return AiContextPlan{};
}

QCoro::Task<AiContextPlan> AiAssistantToolsCore::_prepareContextForOutgoingTurnBody(TurnScope scope, QString chatId,
                                                                                    QString prompt)
{
    // Taken before the first wait. A mark taken later could already describe the next turn, and
    // the checks below would then pass for the wrong one.
    const OutgoingTurnMark mark = _outgoingTurnMark(scope);
    // Outlives the wait of its caller, so also its controller.
    const std::weak_ptr<bool> alive = m_alive;

    // Routing has to come first, because project pinning reads the effective mode that it stores.
    QCoro::Task<void> routing = _routeModeForTurn(scope, chatId, prompt);
    co_await std::move(routing);
    // The alive test stands first on purpose: the stop test reads members, and short-circuiting
    // keeps it from running once the controller is gone.
    if (alive.expired() || _outgoingPrepStopped(scope, chatId, mark))
        co_return AiContextPlan{};

    if (contextPrepModePinsProject(_effectiveAgentModeForTurn(scope))) {
        const QString projectId = contextPrepTrimmed(m_environment.openProjectId());
        const QString root = contextPrepTrimmed(m_core._composerProjectRoot());
        // Nothing is pinned unless both the project id and its root are known. Each field is then
        // filled only if still blank, so opening another project midway does not move the chat.
        if (!projectId.isEmpty() && !root.isEmpty()) {
            // A chat's later turns keep the project its first turn was pinned to.
            const std::shared_ptr<TurnSession> session = m_core._ensureTurn(chatId);
            if (session && contextPrepTrimmed(session->projectId).isEmpty())
                session->projectId = projectId;
            if (session && contextPrepTrimmed(session->projectRoot).isEmpty())
                session->projectRoot = root;
        }
    }

    // Context cached for an earlier turn must not be reused, so the revision goes up and the
    // caches are dropped before anything new is gathered.
    _contextCaches.raiseRevision();
    _invalidateContextCaches();
    // The model is bound before compaction, so that the conversation helper already works with the
    // selected model when the chat is weighed.
    ConversationContextHelper::instance().bindModelId(m_chat._selectedModelId);
    AiActiveTurnSession &turn = m_core._turn(scope);
    // The last turn's plan and lookup are removed up front. If the lookup below is skipped or runs
    // out of time, the turn has no references rather than old ones.
    turn.activeTurnPlan.reset();
    turn.activeReferenceLookup.reset();

    if (_outgoingPrepStopped(scope, chatId, mark))
        co_return AiContextPlan{};
    QCoro::Task<void> firebase = _initFirebaseForComposer(scope);
    co_await std::move(firebase);
    if (alive.expired() || _outgoingPrepStopped(scope, chatId, mark))
        co_return AiContextPlan{};

    if (m_controller.send()._restartSamePrompt) {
        // A restart of the same prompt was compacted and looked up already.
        _showOutgoingPrepStatus(scope, kPrepStartingTurn);
        m_core._notifyUi();
    } else {
        std::exception_ptr compactionFailure;
        // The exception is kept and thrown again only after the alive test, because the status
        // update in between needs a living controller. The outer method logs it.
        try {
            QCoro::Task<void> compacting = compaction().prepareContextCompactionForSend(chatId);
            co_await std::move(compacting);
        } catch (...) {
            compactionFailure = std::current_exception();
        }
        if (alive.expired())
            co_return AiContextPlan{};
        if (compactionFailure) {
            _showOutgoingPrepStatus(scope, kPrepStartingTurn);
            std::rethrow_exception(compactionFailure);
        }
        // Compaction can take long enough for another prompt to take over the turn, so the mark is
        // compared before its status is changed.
        if (!_isSameOutgoingTurn(scope, mark))
            co_return AiContextPlan{};
        if (m_core._turn(scope).isStreaming) {
            _showOutgoingPrepStatus(scope, kPrepStartingTurn);
            m_core._notifyUi();
        }
        if (_outgoingPrepStopped(scope, chatId, mark))
            co_return AiContextPlan{};
        // The lookup repeats this test itself; here it only decides whether the scanning status is
        // shown, so the user sees no scan that will not happen.
        if (AiReferenceLookupHelper::shouldRunForMessage(_composerContextChipPaths(), _editedFilePathsForChat(chatId),
                                                         _conversationTextsForRelevance(scope), prompt))
            _showOutgoingPrepStatus(scope, kPrepScanningWorkspace);
        QCoro::Task<void> lookup = _refreshReferenceLookupForOutgoingTurn(scope, chatId, prompt);
        // False means the 12 s ran out. The turn goes on without waiting, and the scan may still
        // store its result later if the turn is the same.
        const bool lookedUp = co_await waitAtMost(std::move(lookup), kReferenceLookupLimitMs);
        if (alive.expired())
            co_return AiContextPlan{};
        if (!lookedUp)
            AiAssistantCore::logFailure(QStringLiteral("_refreshReferenceLookupForOutgoingTurn"),
                                        QStringLiteral("timed out"));
    }
    if (_outgoingPrepStopped(scope, chatId, mark))
        co_return AiContextPlan{};
    m_core._notifyUi();
    co_return AiContextPlan{};
}

QCoro::Task<void> AiAssistantToolsCore::_reconfigureContextAfterAssistantTurn(TurnScope scope)
{
    // The chat bound to the scope is preferred, then the selected one; with neither, the steps
    // after the reply receive an empty id.
    std::optional<QString> chatId = m_core._resolvedBoundChatId(scope);
    if (!chatId || chatId->isEmpty())
        chatId = m_chat._selectedChatId;
    QCoro::Task<void> reconfigure = AiContextAfterReply::run(m_core._turn(scope), _contextCaches, m_afterReplySteps,
                                                             chatId.value_or(QString()), m_alive);
    co_await std::move(reconfigure);
}

QCoro::Task<void> AiAssistantToolsCore::_initFirebaseForComposer(TurnScope scope)
{
    // The model id is fixed on the turn itself, so choosing another model afterwards does not
    // alter this stored value. The method is a coroutine but has nothing to wait for.
    m_core._turn(scope).firebaseModelId = m_chat._resolvedFirebaseModelId();
    co_return;
}

// ---- Which turn a step works for ---------------------------------------------------

AiAssistantToolsCore::OutgoingTurnMark AiAssistantToolsCore::_outgoingTurnMark(const TurnScope &scope) const
{
    // A turn is identified by its session's address together with the id of its pending user
    // message.
    const AiActiveTurnSession &turn = m_core._turn(scope);
    return {&turn, turn.pendingTurnUserMessageId};
}

bool AiAssistantToolsCore::_isSameOutgoingTurn(const TurnScope &scope, const OutgoingTurnMark &mark) const
{
    const AiActiveTurnSession &turn = m_core._turn(scope);
    // The address alone would not do, since one session object can serve a following turn with
    // another message. The marked pointer is only compared, never followed, so a mark may outlive
    // its session.
    return &turn == mark.session && turn.pendingTurnUserMessageId == mark.userMessageId;
}

bool AiAssistantToolsCore::_outgoingPrepStopped(const TurnScope &scope, const QString &chatId,
                                                const OutgoingTurnMark &mark) const
{
    // Stricter than the same-turn test: a turn the user aborted counts as stopped even while its
    // session and message are unchanged.
    return m_core._isUserAbortedTurn(chatId) || !_isSameOutgoingTurn(scope, mark);
}

void AiAssistantToolsCore::_showOutgoingPrepStatus(const TurnScope &scope, const QString &label)
{
    m_controller.streamDisplay()._patchOutgoingPrepDisplay(scope, label);
}

// ---- Context sources -------------------------------------------------------------------

QString AiAssistantToolsCore::_projectRootForTurn(const QString &chatId, const std::optional<QString> &projectId) const
{
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    // The values pinned to the chat's turn are handed over apart from the composer's root and the
    // caller's project id, so the choice between them is made in one place. Without a session both
    // pinned values are absent.
    return AiTurnContextSources::projectRoot(session ? session->projectRoot : std::nullopt,
                                             session ? session->projectId : std::nullopt,
                                             m_core._composerProjectRoot(), projectId);
}

QString AiAssistantToolsCore::_agentCwdForChat(const QString &chatId, const QString &fallbackFolder) const
{
    return AiTurnContextSources::agentCwd(_projectRootForTurn(chatId), fallbackFolder);
}

QStringList AiAssistantToolsCore::_composerContextChipPaths() const
{
    return AiTurnContextSources::chipPaths(composer()._composerContextChips);
}

QString AiAssistantToolsCore::_buildContextualUserMessage(const QString &text)
{
    return AiTurnContextSources::contextualUserMessage(text);
}

QCoro::Task<QList<AiChatContent>> AiAssistantToolsCore::_buildContents(AiContextPlan, QString text)
{
    co_return AiTurnContextSources::contents(text);
}

AiIdePromptContext AiAssistantToolsCore::_ideContextForPrompt() const
{
    return AiTurnContextSources::ideContext(m_environment.ide());
}

QStringList AiAssistantToolsCore::_editedFilePathsForChat(const QString &chatId) const
{
    // A chat without recorded edits gives an empty list, and the lookup of the key adds no entry
    // to the map.
    return m_controller.editedFiles()._conversationEditedPaths.value(chatId);
}

QStringList AiAssistantToolsCore::_conversationTextsForRelevance(const TurnScope &scope) const
{
    const QList<MessageModel> messages = m_transcript._agentContextMessages(scope);
    QStringList texts;
    // Starts twelve messages from the end and never below zero: 30 messages start at index 18, 5
    // messages at index 0. The size is signed, so the subtraction cannot wrap round.
    for (qsizetype i = std::max<qsizetype>(0, messages.size() - kRelevanceMessageCount); i < messages.size(); ++i)
        texts.append(messages.at(i).content);
    return texts;
}

// ---- Routing, compaction and reference lookup -----------------------------------------

QCoro::Task<void> AiAssistantToolsCore::_routeModeForTurn(TurnScope scope, QString chatId, QString prompt)
{
    // The mark is this step's own, because routing waits and then writes to state shared between
    // chats.
    const OutgoingTurnMark mark = _outgoingTurnMark(scope);
    const std::weak_ptr<bool> alive = m_alive;
    // The mode last routed for this chat is offered to the router; a chat that was never routed
    // offers none.
    std::optional<AiAgentMode> sticky;
    if (_agentModeByChatId.contains(chatId))
        sticky = _agentModeByChatId.value(chatId);
    // Attachments may already belong to the turn or still sit in the composer, so either place
    // counts.
    const bool hasAttachments =
        m_core._turn(scope).turnHasAttachments || !composer()._pendingAttachments.isEmpty();
    _showOutgoingPrepStatus(scope, kPrepRoutingMode);
    QCoro::Task<AiTurnModeRouteOutcome> routing = m_environment.contextWork().routeMode(
        m_chat._agentMode, hasAttachments, sticky, prompt);
    const AiTurnModeRouteOutcome outcome = co_await std::move(routing);
    // Nothing has been stored yet at this point, so a stopped turn leaves the shared mode and the
    // chat's sticky mode as they were.
    if (alive.expired() || _outgoingPrepStopped(scope, chatId, mark))
        co_return;
    const AiAgentMode routed = outcome.route.effectiveMode;
    const AiAgentMode previous = _turnAgentMode;
    // The mode is kept in three places: the shared last mode, the turn itself, and the chat's
    // entry for its next routing. The budget check reads the turn's value first and the shared one
    // only as a fallback.
    _turnAgentMode = routed;
    m_core._turn(scope).effectiveAgentModeForTurn = routed;
    _agentModeByChatId.insert(chatId, routed);
    // A notice appears only for a real change to a concrete mode: from agent to plan shows one,
    // from agent to agent does not. The comparison uses the previous shared mode, which another
    // chat may have set.
    if (routed != previous && routed != AiAgentMode::auto_) {
        AiAssistantChat &chat = m_chat;
        chat._showEffectiveModeNotice(chat._agentMode == AiAgentMode::auto_, previous, routed);
    }
    log(QStringLiteral("AiTurnModeRouter: ") + outcome.route.toString());
    _showOutgoingPrepStatus(scope, kPrepPreparingTurn);
}

QString AiAssistantToolsCore::_referenceLookupRoot() const
{
    // The indexed root takes precedence over the composer's project root. The budget check uses
    // the same root for its overhead estimate, so both look at one project.
    const QString indexRoot = contextPrepTrimmed(m_environment.codebaseIndexRoot());
    if (!indexRoot.isEmpty())
        return indexRoot;
    return contextPrepTrimmed(m_core._composerProjectRoot());
}

// Scans the workspace for references that suit the prompt and stores them on the turn. With no
// root, or nothing that calls for a scan, it returns without touching the turn.
QCoro::Task<void> AiAssistantToolsCore::_refreshReferenceLookupForOutgoingTurn(TurnScope scope, QString chatId,
                                                                              QString prompt)
{
    const OutgoingTurnMark mark = _outgoingTurnMark(scope);
    const std::weak_ptr<bool> alive = m_alive;
    AiReferenceScanRequest request;
    request.projectRoot = _referenceLookupRoot();
    if (request.projectRoot.isEmpty())
        co_return;
    request.chipPaths = _composerContextChipPaths();
    request.editedPaths = _editedFilePathsForChat(chatId);
    if (!AiReferenceLookupHelper::shouldRunForMessage(request.chipPaths, request.editedPaths,
                                                      _conversationTextsForRelevance(scope), prompt))
        co_return;
    request.projectFolders = m_environment.dashboardProjectFolders();
    request.message = prompt;
    // The request is moved into the scan, so its paths and message must not be read after this
    // line.
    QCoro::Task<AiReferenceLookupResult> scan =
        m_environment.contextWork().scanReferences(std::move(request));
    const AiReferenceLookupResult result = co_await std::move(scan);
    // The preparation stops waiting after 12 s; a result that comes later
    // still belongs to its turn, but never to the next one.
    if (alive.expired() || !_isSameOutgoingTurn(scope, mark))
        co_return;
    // An empty result clears the field instead of being stored, so a lookup set here always holds
    // something.
    if (result.isEmpty())
        m_core._turn(scope).activeReferenceLookup.reset();
    else
        m_core._turn(scope).activeReferenceLookup = result;
}

void AiAssistantToolsCore::_invalidateContextCaches()
{
    // The caches are told whether the unbound turn is streaming, so what they drop can depend on
    // it.
    _contextCaches.drop(m_core._turn(TurnScope::unbound()).isStreaming);
    // A hydrating transcript refreshes the chip once it is painted.
    if (!m_transcript._transcriptHydrating)
        _scheduleUsageChipRefresh(false);
}

// ---- Estimates for billing ----------------------------------------------------------------

qint64 AiAssistantToolsCore::estimateOutgoingContextTokens(const QString &prompt) const
{
    // The sent part comes from the usage chip's last snapshot and is only as recent as that; the
    // prompt is estimated anew on each call.
    return AiOutgoingContextEstimate::tokens(_usageChipSnapshot.sentTokens,
                                             ConversationContextHelper::instance().estimateTokens(prompt));
}

qint64 AiAssistantToolsCore::_assumedOutputContextTokens(qint64 inputTokens) const
{
    // The ratio is read from the billing settings at each call, so a changed setting applies from
    // the next estimate.
    return AiOutgoingContextEstimate::assumedOutputTokens(
        inputTokens, m_environment.billingSettings().assumedOutputRatioPercent);
}

} // namespace orvane
