/*
 * Readies a chat's turn before its agent starts: it routes the mode, pins the project, drops
 * cached context, and then compacts the chat and looks up references unless the same prompt is
 * restarted. Results are left in the turn session and the shared mode state; the plan returned is
 * always empty. A step marks its turn before it waits, and afterwards checks that the controller
 * still exists before touching a member and that the turn is still the same before writing to it.
 * The time limits end the waiting, not the work, so a step may finish after its caller has moved
 * on.
 */
#include "app/ai/controller/ai_turn_context_preparation.h"

#include "app/ai/composer/ai_reference_lookup_helper.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_edited_files.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_context_work.h"
#include "app/ai/controller/ai_conversation_compaction.h"
#include "app/ai/controller/ai_turn_context_sources.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"

#include <algorithm>

namespace orvane {
namespace {

// The whole preparation gets 45 s and the lookup within it at most 12 s, so a slow lookup alone
// cannot use up the outer limit.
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

QString contextPrepTrimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

} // namespace

AiTurnContextPreparation::AiTurnContextPreparation(Units units) : m_units(units) {}

// The steps test expired(), not the value, so what tells them is the release of m_alive along with
// the members. A step must hold only a weak pointer to it: one more shared owner would keep it
// from expiring, and the step would go on into a destroyed controller.
AiTurnContextPreparation::~AiTurnContextPreparation() { *m_alive = false; }

// ---- Preparation ----------------------------------------------------------------

QCoro::Task<AiContextPlan> AiTurnContextPreparation::_prepareContextForOutgoingTurn(TurnScope scope, QString chatId,
                                                                                QString prompt)
{
    // A window that closes while a step waits takes this controller with it;
    // the steps then end where they stand.
    const std::weak_ptr<bool> alive = m_alive;
    try {
        QCoro::Task<AiContextPlan> body = _prepareContextForOutgoingTurnBody(scope, chatId, prompt);
        const std::optional<AiContextPlan> finished = co_await waitAtMost(std::move(body), kOutgoingPrepLimitMs);
        // Comes before the first use of m_units after the wait, since the references are members
        // of a controller that may be gone.
        if (alive.expired())
            co_return AiContextPlan{};
        // Running out of time is not an error to the caller: it is logged, and the same empty plan
        // goes back.
        if (!finished)
            AiAssistantCore::logFailure(QStringLiteral("_prepareContextForOutgoingTurn"), QStringLiteral("timed out"));
    } catch (...) {
        // Reached perhaps after the controller's end, so it calls only a static function and
        // touches no member.
        AiAssistantCore::logFailure(QStringLiteral("_prepareContextForOutgoingTurn"),
                                    errorWithStack(errorText(std::current_exception())));
        co_return AiContextPlan{};
    }
    // The steps merely return when they see an abort; closing the stopped pipeline is left to this
    // place, after they have ended or run out of time.
    if (m_units.core._isUserAbortedTurn(chatId))
        m_units.turnStop._finalizeAbortedOutgoingPipeline(chatId);
    co_return AiContextPlan{};
}

QCoro::Task<AiContextPlan> AiTurnContextPreparation::_prepareContextForOutgoingTurnBody(TurnScope scope, QString chatId,
                                                                                    QString prompt)
{
    // Taken before the first wait, so that it names the turn this call was made for. Taken later,
    // it could name the turn that followed, and the checks below would let this call write into
    // that one.
    const OutgoingTurnMark mark = _outgoingTurnMark(scope);
    // Outlives the wait of its caller, so also its controller.
    const std::weak_ptr<bool> alive = m_alive;

    QCoro::Task<void> routing = _routeModeForTurn(scope, chatId, prompt);
    co_await std::move(routing);
    if (alive.expired() || _outgoingPrepStopped(scope, chatId, mark))
        co_return AiContextPlan{};

    // Has to follow routing, which stores the mode this check is about.
    if (contextPrepModePinsProject(m_units.context._effectiveAgentModeForTurn(scope))) {
        const QString projectId = contextPrepTrimmed(m_units.environment.openProjectId());
        const QString root = contextPrepTrimmed(m_units.core._composerProjectRoot());
        // An id without a root, or a root without an id, pins nothing.
        if (!projectId.isEmpty() && !root.isEmpty()) {
            // A chat's later turns keep the project its first turn was pinned to.
            const std::shared_ptr<TurnSession> session = m_units.core._ensureTurn(chatId);
            if (session)
                session->adoptProjectWhereNone(projectId, root);
        }
    }

    // The stop check after routing must stay ahead of this block: a replaced turn would otherwise
    // throw away the plan and references its successor may already hold.
    m_units.context._contextCaches.raiseRevision();
    m_units.context._invalidateContextCaches();
    ConversationContextHelper::instance().bindModelId(m_units.chat._selectedModelId);
    // Has to come before the lookup further down, which stores its result in the same turn;
    // clearing afterwards would lose it.
    m_units.core._turn(scope).forgetPlanAndReferences();

    if (_outgoingPrepStopped(scope, chatId, mark))
        co_return AiContextPlan{};
    QCoro::Task<void> firebase = _initFirebaseForComposer(scope);
    co_await std::move(firebase);
    if (alive.expired() || _outgoingPrepStopped(scope, chatId, mark))
        co_return AiContextPlan{};

    if (m_units.send._restartSamePrompt) {
        // A restart of the same prompt was compacted and looked up already.
        _showOutgoingPrepStatus(scope, kPrepStartingTurn);
        m_units.core._notifyUi();
    } else {
        // The exception is set aside instead of being dealt with in the catch block, so that the
        // check for a vanished controller comes first after success and failure alike. Showing a
        // status before it could touch freed members.
        std::exception_ptr compactionFailure;
        try {
            QCoro::Task<void> compacting = m_units.compaction.prepareContextCompactionForSend(chatId);
            co_await std::move(compacting);
        } catch (...) {
            compactionFailure = std::current_exception();
        }
        if (alive.expired())
            co_return AiContextPlan{};
        if (compactionFailure) {
            // A failed compaction ends the preparation: the label is set, the lookup is skipped,
            // and the error goes up to _prepareContextForOutgoingTurn, which logs it and returns
            // an empty plan.
            _showOutgoingPrepStatus(scope, kPrepStartingTurn);
            std::rethrow_exception(compactionFailure);
        }
        // Tests only whether the turn is still the same; an abort is tested after the status
        // update, so a turn still marked as streaming gets its label set even when the user has
        // stopped it.
        if (!_isSameOutgoingTurn(scope, mark))
            co_return AiContextPlan{};
        if (m_units.core._turn(scope).record().isStreaming) {
            _showOutgoingPrepStatus(scope, kPrepStartingTurn);
            m_units.core._notifyUi();
        }
        if (_outgoingPrepStopped(scope, chatId, mark))
            co_return AiContextPlan{};
        // Decides the label only. The lookup is called either way and applies the same rule again
        // before it scans.
        if (AiReferenceLookupHelper::shouldRunForMessage(_composerContextChipPaths(), _editedFilePathsForChat(chatId),
                                                         _conversationTextsForRelevance(scope), prompt))
            _showOutgoingPrepStatus(scope, kPrepScanningWorkspace);
        QCoro::Task<void> lookup = _refreshReferenceLookupForOutgoingTurn(scope, chatId, prompt);
        // False means that time ran out, not that nothing was found. The preparation then goes on
        // without the references, and the scan may still hand them to the turn later.
        const bool lookedUp = co_await waitAtMost(std::move(lookup), kReferenceLookupLimitMs);
        if (alive.expired())
            co_return AiContextPlan{};
        if (!lookedUp)
            AiAssistantCore::logFailure(QStringLiteral("_refreshReferenceLookupForOutgoingTurn"),
                                        QStringLiteral("timed out"));
    }
    if (_outgoingPrepStopped(scope, chatId, mark))
        co_return AiContextPlan{};
    m_units.core._notifyUi();
    co_return AiContextPlan{};
}

QCoro::Task<void> AiTurnContextPreparation::_initFirebaseForComposer(TurnScope scope)
{
    // Nothing in here waits, so the model is bound by the time the caller's co_await returns.
    m_units.core._turn(scope).bindBackEndModel(m_units.chat._resolvedFirebaseModelId());
    co_return;
}

// ---- Which turn a step works for ---------------------------------------------------

AiTurnContextPreparation::OutgoingTurnMark AiTurnContextPreparation::_outgoingTurnMark(const TurnScope &scope) const
{
    const AiActiveTurnSession &turn = m_units.core._turn(scope).record();
    // Both parts are needed: one session serves several turns of a chat, which the message id
    // tells apart, while two sessions may both have no pending message, which the address tells
    // apart. A mark of session S with "m1" stops matching once S answers "m2".
    return {&turn, turn.pendingTurnUserMessageId};
}

bool AiTurnContextPreparation::_isSameOutgoingTurn(const TurnScope &scope, const OutgoingTurnMark &mark) const
{
    const AiActiveTurnSession &turn = m_units.core._turn(scope).record();
    // The stored address is only compared, never dereferenced, so a mark may outlive its session.
    return &turn == mark.session && turn.pendingTurnUserMessageId == mark.userMessageId;
}

bool AiTurnContextPreparation::_outgoingPrepStopped(const TurnScope &scope, const QString &chatId,
                                                const OutgoingTurnMark &mark) const
{
    return m_units.core._isUserAbortedTurn(chatId) || !_isSameOutgoingTurn(scope, mark);
}

void AiTurnContextPreparation::_showOutgoingPrepStatus(const TurnScope &scope, const QString &label)
{
    m_units.streamDisplay._patchOutgoingPrepDisplay(scope, label);
}

QStringList AiTurnContextPreparation::_composerContextChipPaths() const
{
    return AiTurnContextSources::chipPaths(m_units.composer._composerContextChips);
}

QStringList AiTurnContextPreparation::_editedFilePathsForChat(const QString &chatId) const
{
    return m_units.editedFiles.heldEditedPaths(chatId);
}

QStringList AiTurnContextPreparation::_conversationTextsForRelevance(const TurnScope &scope) const
{
    const QList<MessageModel> messages = m_units.transcript._agentContextMessages(scope);
    QStringList texts;
    // With 30 messages the loop takes indexes 18 to 29; with 5, max() lifts -7 to 0 and all five
    // are taken.
    for (qsizetype i = std::max<qsizetype>(0, messages.size() - kRelevanceMessageCount); i < messages.size(); ++i)
        texts.append(messages.at(i).content);
    return texts;
}

// ---- Routing, compaction and reference lookup -----------------------------------------

QCoro::Task<void> AiTurnContextPreparation::_routeModeForTurn(TurnScope scope, QString chatId, QString prompt)
{
    const OutgoingTurnMark mark = _outgoingTurnMark(scope);
    const std::weak_ptr<bool> alive = m_alive;
    // A chat that was never routed passes none. Calling value() without the contains() test would
    // return a default-made mode, which the router could not tell from a remembered one.
    std::optional<AiAgentMode> sticky;
    if (m_units.context._agentModeByChatId.contains(chatId))
        sticky = m_units.context._agentModeByChatId.value(chatId);
    // Attachments count whether the turn has recorded them or they still wait in the composer.
    const bool hasAttachments =
        m_units.core._turn(scope).record().turnHasAttachments || !m_units.composer._pendingAttachments.isEmpty();
    _showOutgoingPrepStatus(scope, kPrepRoutingMode);
    QCoro::Task<AiTurnModeRouteOutcome> routing = m_units.environment.contextWork().routeMode(
        m_units.chat._agentMode, hasAttachments, sticky, prompt);
    const AiTurnModeRouteOutcome outcome = co_await std::move(routing);
    // A turn stopped during routing leaves no trace: the shared mode, the turn and the chat's
    // remembered mode all stay as they were.
    if (alive.expired() || _outgoingPrepStopped(scope, chatId, mark))
        co_return;
    const AiAgentMode routed = outcome.route.effectiveMode;
    // Has to be read before the next line overwrites it, as the notice compares the old mode with
    // the new one.
    const AiAgentMode previous = m_units.context._turnAgentMode;
    m_units.context._turnAgentMode = routed;
    m_units.core._turn(scope).routeAgentMode(routed);
    // This is the entry the chat's next routing reads back as its sticky mode.
    m_units.context._agentModeByChatId.insert(chatId, routed);
    // Going from agent to debug shows a notice; staying in debug, or ending in auto_, shows none.
    if (routed != previous && routed != AiAgentMode::auto_) {
        AiAssistantChat &chat = m_units.chat;
        chat._showEffectiveModeNotice(chat._agentMode == AiAgentMode::auto_, previous, routed);
    }
    log(QStringLiteral("AiTurnModeRouter: ") + outcome.route.toString());
    _showOutgoingPrepStatus(scope, kPrepPreparingTurn);
}

QCoro::Task<void> AiTurnContextPreparation::_refreshReferenceLookupForOutgoingTurn(TurnScope scope, QString chatId,
                                                                              QString prompt)
{
    // The root is read once and passed by value, so a project opened while the scan runs does not
    // redirect it.
    QCoro::Task<void> lookingUp =
        lookUpReferencesInFolder(scope, std::move(chatId), m_units.context._referenceLookupRoot(), std::move(prompt));
    co_await std::move(lookingUp);
}

QCoro::Task<void> AiTurnContextPreparation::lookUpReferencesInFolder(TurnScope scope, QString chatId, QString folder,
                                                                     QString prompt)
{
    const OutgoingTurnMark mark = _outgoingTurnMark(scope);
    const std::weak_ptr<bool> alive = m_alive;
    AiReferenceScanRequest request;
    request.projectRoot = folder.trimmed();
    if (request.projectRoot.isEmpty())
        co_return;
    // Chips, edits and folders are gathered before the wait, so the scan works on them as they
    // were when it began.
    request.chipPaths = _composerContextChipPaths();
    request.editedPaths = _editedFilePathsForChat(chatId);
    if (!AiReferenceLookupHelper::shouldRunForMessage(request.chipPaths, request.editedPaths,
                                                      _conversationTextsForRelevance(scope), prompt))
        co_return;
    request.projectFolders = m_units.environment.dashboardProjectFolders();
    request.message = prompt;
    QCoro::Task<AiReferenceLookupResult> scan =
        m_units.environment.contextWork().scanReferences(std::move(request));
    const AiReferenceLookupResult result = co_await std::move(scan);
    // The preparation stops waiting after 12 s; a result that comes later
    // still belongs to its turn, but never to the next one.
    if (alive.expired() || !_isSameOutgoingTurn(scope, mark))
        co_return;
    m_units.core._turn(scope).adoptReferenceLookup(result);
}

} // namespace orvane
