/*
 * Settles what an agent turn is meant to do and writes the task message it is sent with. The
 * planning step stores its plan on the turn's session; the design brief step and the message
 * composer read that plan back, so planning has to run before both. The session reached through
 * the scope also holds the reference lookup and the one-shot notes that the composer takes out.
 * Methods that wait are coroutines with arguments passed by value, because a reference could
 * dangle while they are suspended.
 */
#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/activity/ai_cursor_verify_orchestrator.h"
#include "app/ai/activity/ai_turn_planner.h"
#include "app/ai/composer/ai_greenfield_web_plan_helper.h"
#include "app/ai/composer/ai_ide_evidence_helper.h"
#include "app/ai/composer/ai_reference_design_extract_helper.h"
#include "app/ai/composer/orvane_stack_meta_helper.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_turn_context_preparation.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/runner/ai_assistant_stack_infrastructure.h"
#include "app/core/errors.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/cursor_agent_service.h"

namespace orvane {
namespace {

// Built once and handed out by reference, so it can hold nothing that belongs to a single turn;
// the image count and the user's words go into the separate user prompt. The answer is trimmed but
// not parsed here, so this wording is what asks the model for one markdown section without code or
// fences.
const QString &taskMessageDesignExtractSystemPrompt()
{
    static const QString prompt = QStringLiteral(
        "You extract a Orvane design brief from a user's request and attached reference\n"
        "images. Output ONLY a markdown ## Design brief section — no code, no fences.\n"
        "\n"
        "Required keys (skip nothing; use \"n/a\" only if truly unknown):\n"
        "- **goal:**\n"
        "- **visual_direction:** palette mood, type vibe, layout regions from the refs\n"
        "- **design_tokens:** hex guesses, display/body pairing, radius\n"
        "- **layout:** regions / section order inferred from the refs\n"
        "- **signature:** one motif unique to THIS business (not the family demo)\n"
        "- **anti_clone:** what this must not resemble (generic SaaS, Inter stack, family demo)\n"
        "\n"
        "If you cannot see pixels, infer from the user message only and say so under\n"
        "visual_direction. Keep it under 400 words.\n");
    return prompt;
}

// Appends a one-shot text after a blank line; an empty one adds nothing.
void taskMessageAppendBlock(QString &message, const QString &block)
{
    // Trimming settles both the test and the text: a block of spaces and newlines adds nothing,
    // and "\nabc\n" is appended as "\n\nabc".
    const QString text = block.trimmed();
    if (!text.isEmpty())
        message += QStringLiteral("\n\n") + text;
}

} // namespace

// Builds the plan in layers: the fallback read from the prompt, then the phased web plan where
// chunking applies, then the hints of the reference lookup. Later layers overwrite earlier ones,
// so their order decides which values win.
QCoro::Task<void> AiAssistantCursorStream::_runOrvaneTurnPlannerIfNeeded(TurnScope scope, QString workingDirectory,
                                                                        QString userPrompt)
{
    // A re-sent prompt goes without references; a new one has them looked
    // up in the folder its agent works in, which for a chat of another
    // project is not the folder the preparation looked in. A cloud root
    // holds nothing on this disk to look in, and the preparation's own
    // folder was looked in already with the same prompt.
    const QString folder = workingDirectory.trimmed();
    if (m_send._restartSamePrompt) {
        core()._turn(scope).forgetReferenceLookup();
    } else if (!folder.isEmpty() && !CloudWorkspaceHelper::isVirtualRoot(folder)
               && folder != m_toolsCore._referenceLookupRoot()) {
        // The owner is taken before the wait and asked after it, because this object may be gone
        // by the time the coroutine resumes. No member may be touched in that case, core()
        // included.
        const AiRunnerOwner owner = _owner();
        QCoro::Task<void> lookingUp =
            m_turnContext.lookUpReferencesInFolder(scope, scope.chatId, folder, userPrompt);
        co_await std::move(lookingUp);
        if (owner.gone())
            co_return;
    }
    // Fetched after the wait, so the lookup and the mode are read as they stand once the folder
    // has been searched. The lookup is copied out and stays the same for the rest of the method.
    TurnSession &turn = core()._turn(scope);
    const std::optional<AiReferenceLookupResult> lookup = turn.record().activeReferenceLookup;
    // The mode recorded for the turn wins; the shared one serves a turn that has none recorded.
    const AiAgentMode mode = turn.record().effectiveAgentModeForTurn.value_or(m_toolsCore._turnAgentMode);
    AiTurnPlan plan = AiTurnPlanner::instance().fallbackPlanFromUserMessage(mode, userPrompt);
    const QString typeId = core()._selectedProjectTypeId().value_or(QString());
    const int fileCount = static_cast<int>(m_projectFiles.files().size());
    // Intent, acceptance and reason are replaced outright, while the phased goal fills in only for
    // a blank one: a fallback goal of "Bakery site" stays, and a goal of two spaces is replaced.
    if (AiGreenfieldWebPlanHelper::shouldChunkPlan(fileCount, typeId, userPrompt)) {
        const AiTurnPlan phased = AiGreenfieldWebPlanHelper::phasedPlan(typeId, userPrompt);
        plan.intent = phased.intent;
        plan.acceptance = phased.acceptance;
        plan.reason = phased.reason;
        // This flag alone makes _seedReferenceDesignBriefIfNeeded treat the turn as a design turn,
        // whatever intent the phased plan carries.
        plan.designBriefRequired = true;
        if (plan.goal.trimmed().isEmpty())
            plan.goal = phased.goal;
    }
    const bool clarify = lookup && lookup->needsClarification;
    // A missing or empty lookup leaves the plan as it is. A lookup with hints but no open question
    // is still applied, and to-dos that come with it are cleared just below.
    if (lookup && !lookup->isEmpty())
        plan = AiTurnPlanner::instance().applyReferenceLookup(plan, lookup->acceptanceHints(), lookup->preferredTodos(),
                                                              lookup->needsClarification);
    // To-dos are shown only while the user is asked which reference was meant.
    if (!clarify)
        plan.todo.clear();
    // Stored before the possible wait below, so code that runs while this coroutine is suspended
    // already finds the plan on the turn.
    turn.adoptPlan(plan);
    // A question without to-dos has nothing to reveal and skips the extra frame.
    if (clarify && !plan.todo.isEmpty()) {
        const AiRunnerOwner owner = _owner();
        QCoro::Task<void> revealed = _revealTurnPlanToClient(scope);
        co_await std::move(revealed);
        if (owner.gone())
            co_return;
    }
    core()._notifyUi();
}

// Mixes two sources: the mode belongs to the given turn, while project type, file count and the
// max setting are read from the live objects at the moment of the call.
AiSkillTurnSignals AiAssistantCursorStream::_buildSkillTurnSignals(const TurnScope &scope,
                                                                   const QStringList &skillIds) const
{
    // The mode this turn was routed to: the composer's routing may since
    // have moved on with another chat's turn.
    const AiAgentMode mode = m_toolsCore._effectiveAgentModeForTurn(scope);
    AiSkillTurnSignals turnSignals;
    // Has to be set before writesCode, which reads the resolved value: auto_ becomes agent here
    // and so counts as writing code. A mode outside agent, debug and multitask leaves writesCode
    // false.
    turnSignals.mode = mode == AiAgentMode::auto_ ? AiAgentMode::agent : mode;
    turnSignals.writesCode = turnSignals.mode == AiAgentMode::agent || turnSignals.mode == AiAgentMode::debug
        || turnSignals.mode == AiAgentMode::multitask;
    turnSignals.projectTypeId = core()._selectedProjectTypeId().value_or(QString());
    turnSignals.fileCount = m_projectFiles.files().size();
    turnSignals.maxMode = m_chat._maxMode;
    // One switch feeds both flags, so they do not differ in signals built here.
    turnSignals.maxContextMode = m_chat._maxMode;
    turnSignals.skillIds = skillIds;
    return turnSignals;
}

// The signals passed in stay unchanged; a new value is derived from the skill share and the
// controller's whole context budget.
AiSkillTurnSignals AiAssistantCursorStream::_skillSignalsForBudget(const AiSkillTurnSignals &turnSignals,
                                                                  qint64 skillBudget) const
{
    return turnSignals.forBudget(skillBudget, m_controller.contextTokenBudget());
}

// Sets the phase text and then gives up one UI frame, so it can be painted before the caller goes
// on. No member is used after the wait, which leaves the owner check to the caller.
QCoro::Task<void> AiAssistantCursorStream::_revealTurnPlanToClient(TurnScope scope)
{
    m_streamDisplay._patchStreamDisplayForTurnPhase(scope, QStringLiteral("Tasks ready\u2026"));
    core()._notifyUi();
    QCoro::Task<void> frame = AiAssistantCore::_yieldUiFrame();
    co_await std::move(frame);
}

// True when an agent id is known and the chat is not marked for a fresh send. The per-chat map is
// used only if the record holds no id at all: a recorded blank id is trimmed to empty and gives
// false, even if the map has one.
bool AiAssistantCursorStream::_isStickyAgentFollowUp(const TurnScope &scope) const
{
    const QString agentId = core()._turn(scope).record().agentId.value_or(_agentIdByChat.value(scope.chatId)).trimmed();
    return !agentId.isEmpty() && !_freshSendChatIds.contains(scope.chatId);
}

std::optional<QString> AiAssistantCursorStream::_ideContextSectionForMode() const
{
    return AiIdeEvidenceHelper::instance().compose(m_environment.ide().debugSessionEvidenceSection());
}

// Call it once per message that is really sent, because it takes the one-shot notes out of the
// session and a second call would lack them. The overlays and notes are appended after
// buildTaskMessage has returned, so its token budget does not cover them.
QString AiAssistantCursorStream::_composeCursorTaskMessage(const TurnScope &scope, int contextTokenBudget,
                                                           const std::optional<QString> &resumeSection,
                                                           const AiCursorModeContract &contract,
                                                           const OrvaneCursorSkillContext &skillContext,
                                                           const std::optional<QString> &ideSection,
                                                           const QString &requestText)
{
    AiAssistantToolsCore &tools = m_toolsCore;
    const bool sticky = _isStickyAgentFollowUp(scope);
    AiCursorTaskSections sections;
    sections.stickyAgentFollowUp = sticky;
    sections.modeInstruction = contract.modeInstruction;
    {
        const AiActiveTurnSession &turn = core()._turn(scope).record();
        if (turn.activeReferenceLookup)
            sections.referenceLookupSection = turn.activeReferenceLookup->promptSection;
        // Either source is enough: a contract that allows edits still gives an answer-only message
        // when the plan's intent is a question. Without a plan the contract decides alone.
        sections.answerOnly =
            contract.answerOnly || (turn.activeTurnPlan && turn.activeTurnPlan->intent == AiTurnIntent::question);
    }
    sections.workingMemorySection = tools.promptSections()._workingMemoryForAgentPrompt(scope).value_or(QString());
    sections.harnessResumeSection = resumeSection.value_or(QString());
    sections.ideTerminalSessionsSection = ideSection.value_or(QString());
    // A follow-up goes to an agent that already has the chat, so the recent turns, summary and
    // history path are left out. A fresh agent has seen none of it and gets all three.
    if (!sticky) {
        for (const AiConversationTurn &earlier : tools.promptSections()._conversationTurnsFromContextWindow(scope))
            sections.recentTurns.append({earlier.content, earlier.role});
        sections.conversationSummary = tools.promptSections()._conversationSummaryForAgentPrompt(scope).value_or(QString());
        sections.conversationHistoryPath = tools.promptSections()._conversationHistoryPathForAgentPrompt(scope).value_or(QString());
    }
    QString message = m_service.buildTaskMessage(contextTokenBudget, requestText, skillContext, sections);
    // Overlays that come back empty are dropped by the helper, so they leave no stray blank lines.
    for (const QString &overlay : _stackOverlaysForTaskMessage())
        taskMessageAppendBlock(message, overlay);

    // The steering notes of the turn reach one message each, then go.
    TurnSession &turn = core()._turn(scope);
    // Notes gathered from tool events, such as warnings about repeated builds, arrive here. They
    // need the binding heading, which the append helper does not write.
    const QString verifyNote = turn.takeMidTurnVerifyNote();
    if (!verifyNote.isEmpty())
        message += QStringLiteral("\n\n## Orvane mid-turn verify (binding)\n") + verifyNote;
    taskMessageAppendBlock(message, turn.takeAttachmentOverlay());
    return message.trimmed();
}

// The order of this list is the order in the message. Without stack metadata nothing is returned,
// not even the Firebase scope and Figma overlays, which do not read it.
QStringList AiAssistantCursorStream::_stackOverlaysForTaskMessage() const
{
    const std::optional<OrvaneStackMetaModel> &meta = m_infrastructure->stackMeta();
    if (!meta)
        return {};
    return {OrvaneStackMetaHelper::webStackAgentOverlay(*meta),
            OrvaneStackMetaHelper::flutterWorkspaceSdkAgentOverlay(*meta),
            OrvaneStackMetaHelper::flutterFirebaseAgentOverlay(*meta),
            OrvaneStackMetaHelper::firebaseProjectScopeOverlay(_activeFirebaseBinding),
            OrvaneStackMetaHelper::figmaAgentOverlay(),
            OrvaneStackMetaHelper::orvaneRezererIdeFeaturesOverlay(*meta)};
}

// Returns the message unchanged, or with one block in front: a demand to ask for the missing
// image, or the overlay for the attached ones. A turn without a plan is not a design turn and
// passes through.
QCoro::Task<QString> AiAssistantCursorStream::_seedReferenceDesignBriefIfNeeded(TurnScope scope,
                                                                                QList<CursorSendImage> images,
                                                                                QString message, QString userPrompt)
{
    const int imageCount = static_cast<int>(images.size());
    const std::optional<AiTurnPlan> plan = core()._turn(scope).record().activeTurnPlan;
    const bool designTurn = plan
                            && (plan->designBriefRequired || plan->intent == AiTurnIntent::newFeature
                                || plan->intent == AiTurnIntent::scaffold || plan->intent == AiTurnIntent::uiPolish);
    if (!designTurn)
        co_return message;
    // Has to stand before the zero-image return below, which would otherwise hand back the plain
    // message and the user would never be asked.
    if (AiReferenceDesignExtractHelper::needsReferenceAsk(imageCount, userPrompt)) {
        const QString binding = QStringLiteral(
            "## Binding — missing visual reference\n"
            "The user asked to match a look (\"like this\") but attached no image.\n"
            "Call **`orvane_ask`** once: ask them to attach a screenshot/moodboard or\n"
            "describe the look. Do not invent a reference. Do not start file edits until\n"
            "they answer.\n");
        co_return binding + QLatin1Char('\n') + message;
    }
    // A design turn without images ends here, before the billed model call.
    if (imageCount <= 0)
        co_return message;
    m_streamDisplay._patchStreamDisplayForTurnPhase(scope, QStringLiteral("Reading reference images\u2026"));
    core()._notifyUi();
    QString brief;
    // A failed extraction costs only the brief: with two images the overlay is then built from a
    // count of 2 and an empty text, and the turn goes on. After the wait only locals and static
    // functions are used, so no owner check is needed.
    try {
        QCoro::Task<QString> call = _billedMetaAiCall(
            scope, QStringLiteral("Orvane AI turn — reference design extract"),
            AiReferenceDesignExtractHelper::extractUserPrompt(imageCount, userPrompt),
            taskMessageDesignExtractSystemPrompt(), images);
        const QString answer = co_await std::move(call);
        brief = answer.trimmed();
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_seedReferenceDesignBriefIfNeeded"),
                                    errorText(std::current_exception()));
        brief.clear();
    }
    const QString overlay = AiReferenceDesignExtractHelper::imageBindingOverlay(imageCount, brief);
    co_return overlay + QStringLiteral("\n\n") + message;
}

} // namespace orvane
