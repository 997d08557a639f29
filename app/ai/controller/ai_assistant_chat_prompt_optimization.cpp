/*
 * Rewrites the draft prompt through a billed AI call, with two entry points that share their entry
 * checks and the building of the request. The preflight makes no billed call and yields either a
 * stop message or a charge summary. The rewrite repeats the checks itself, makes the call and puts
 * the answer into the composer. Both are coroutines, so they test a weak reference to m_alive
 * after waiting and before using the chat again. While a rewrite runs, _isOptimizingPrompt in
 * billing turns both entry points away.
 */
#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/activity/user_token_billing_helper.h"
#include "app/ai/composer/prompt_regeneration_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/ai/model/ai_cursor_turn_model_params.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/billing/ai_access_helper.h"
#include "app/core/errors.h"
#include "app/workspace/cursor_agent_service.h"
#include "app/workspace/cursor_meta_generate_service.h"

namespace orvane {
namespace {

const QString kOptimizeFailed = QStringLiteral("Unable to optimize prompt. Try again.");
const QString kOptimizeSignIn = QStringLiteral("Sign in to use Orvane AI.");

} // namespace

// ---- Preflight and rewrite ---------------------------------------------------------------------

bool AiAssistantChat::_promptOptimizationMayRun(const QString &draft, std::optional<QString> &stop) const
{
    // Clearing stop lets callers tell two refusals apart: false with a message, and false with
    // stop still empty, which is a quiet refusal.
    stop.reset();
    if (openChatTabs().isEmpty()) {
        stop = QStringLiteral("Start a new conversation to optimize a prompt.");
        return false;
    }
    if (draft.isEmpty()) {
        stop = QStringLiteral("Enter a draft message to optimize.");
        return false;
    }
    // The quiet refusal: work is already in progress, so no message is set and the preflight
    // returns both of its fields empty.
    if (m_controller->billing()._isOptimizingPrompt || m_controller->core().isSelectedChatTurnBusy())
        return false;
    if (!AiAssistantBilling::accountMaySpend(m_environment)) {
        stop = kOptimizeSignIn;
        return false;
    }
    return true;
}

bool AiAssistantChat::_promptOptimizationHasCredentials() const
{
    // Outside a turn there is no run token: without the user's own key the
    // call could only fail after the confirmation promised a charge.
    if (m_controller->billing()._cursorApiKeyForActiveTurn())
        return true;
    const AiActiveTurnSession &turn = m_controller->core()._turn(TurnScope::unbound()).record();
    // The turn's token counts only when the turn does not use a personal key. A token of blanks,
    // such as "  ", trims to empty and is treated as missing.
    return !turn.usesPersonalAgentKey && !turn.runToken.value_or(QString()).trimmed().isEmpty();
}

QCoro::Task<PromptOptimizationRequest> AiAssistantChat::_composePromptOptimizationRequest(QString draft)
{
    QCoro::Task<QStringList> listing = m_controller->projectFiles()._projectFilePaths();
    const QStringList projectPaths = co_await std::move(listing);
    // Read after the wait, so the open and active files are those of this moment and not those
    // from before the listing.
    const AiIdePromptContext context = m_controller->toolsCore()._ideContextForPrompt();
    co_return PromptRegenerationHelper::instance().composeRequest(_agentMode, m_controller->canOpenSkillMenu(), draft,
                                                                  context.openFilePaths, projectPaths,
                                                                  context.activeFilePath);
}

QCoro::Task<AiPromptOptimizationPreflight> AiAssistantChat::preflightPromptOptimization(QString draftText)
{
    std::optional<QString> stop;
    if (!_promptOptimizationMayRun(draftText.trimmed(), stop))
        co_return AiPromptOptimizationPreflight{stop, std::nullopt};
    if (!_promptOptimizationHasCredentials())
        co_return AiPromptOptimizationPreflight{kOptimizeFailed, std::nullopt};
    // This copy lives in the coroutine frame, so it can still be tested when the chat itself is
    // gone.
    const std::weak_ptr<bool> alive = m_alive;
    std::optional<PromptOptimizationRequest> request;
    try {
        QCoro::Task<PromptOptimizationRequest> composing = _composePromptOptimizationRequest(draftText.trimmed());
        request = co_await std::move(composing);
    } catch (...) {
        // A static call that touches no member, so it may run before the check on alive below.
        AiAssistantCore::logFailure(QStringLiteral("preflightPromptOptimization"),
                                    errorText(std::current_exception()));
    }
    // An empty request means composing threw. This test has to stay ahead of the next use of
    // m_controller, which is a member of the chat.
    if (!request || alive.expired())
        co_return AiPromptOptimizationPreflight{kOptimizeFailed, std::nullopt};
    const AiAssistantBilling &billing = m_controller->billing();
    // The balance check and the summary both work on the composed system and user text, which is
    // more than the bare draft.
    const std::optional<QString> insufficient =
        billing.insufficientTokensMessageForPromptOptimization(request->systemText, request->userText);
    if (insufficient)
        co_return AiPromptOptimizationPreflight{insufficient, std::nullopt};
    co_return AiPromptOptimizationPreflight{
        std::nullopt, billing.promptOptimizationChargeSummary(request->systemText, request->userText)};
}

QCoro::Task<std::optional<QString>> AiAssistantChat::regeneratePromptWithAi()
{
    AiAssistantCore &core = m_controller->core();
    AiAssistantBilling &billing = m_controller->billing();
    AiAssistantComposer &composer = m_controller->composer();
    const QString draft = composer._promptText.trimmed();
    std::optional<QString> stop;
    if (!_promptOptimizationMayRun(draft, stop))
        co_return stop;
    if (!core.canMutateProjectWorkspace())
        co_return QStringLiteral("You are in view-only mode. Request edit access from the banner above.");
    // Last of the checks; a return up to here leaves the busy flag untouched.
    if (!_promptOptimizationHasCredentials())
        co_return kOptimizeFailed;

    // Set before the first co_await, with no suspension since the checks, so a second request
    // cannot slip in between.
    billing._isOptimizingPrompt = true;
    core._notifyUi();
    const std::weak_ptr<bool> alive = m_alive;
    std::optional<QString> outcome;
    try {
        QCoro::Task<PromptOptimizationRequest> composing = _composePromptOptimizationRequest(draft);
        const PromptOptimizationRequest request = co_await std::move(composing);
        // Once the chat has expired, leave without touching billing, core or composer, not even to
        // reset the flag.
        if (alive.expired())
            co_return std::nullopt;
        // Checked here as well, because the balance may have changed since a preflight and this
        // coroutine does not rely on one having run.
        outcome = billing.insufficientTokensMessageForPromptOptimization(request.systemText, request.userText);
        if (!outcome) {
            QCoro::Task<AiBilledPromptResponse> calling =
                billing._billedPromptOptimizationCall(request.userText, request.systemText);
            const AiBilledPromptResponse answer = co_await std::move(calling);
            if (alive.expired())
                co_return std::nullopt;
            outcome = answer.billingError;
            // A billing error wins and the answer is then not parsed. Without one, an answer that
            // cannot be parsed ends in the general failure message.
            const std::optional<QString> cleaned =
                outcome ? std::nullopt : PromptRegenerationHelper::instance().parseOptimizedResponse(answer.response);
            if (!outcome && !cleaned)
                outcome = kOptimizeFailed;
            if (cleaned) {
                // The paths are listed again because project files may have changed while the AI
                // call was running.
                QCoro::Task<QStringList> listing = m_controller->projectFiles()._projectFilePaths();
                const QStringList projectPaths = co_await std::move(listing);
                if (alive.expired())
                    co_return std::nullopt;
                QStringList attachmentNames;
                for (const ChatPendingAttachmentModel &attachment : composer._pendingAttachments)
                    attachmentNames.append(attachment.fileName);
                // The only place that changes the draft. A billing error, an unusable answer or an
                // exception leaves the user's text as it was.
                composer._promptText =
                    AiComposerMentionFormatter::normalizeKnownPaths(attachmentNames, projectPaths, *cleaned);
            }
        }
    } catch (...) {
        // An exception can also arrive after the chat is gone, so the check comes before the
        // shared cleanup below.
        if (alive.expired())
            co_return std::nullopt;
        AiAssistantCore::logFailure(QStringLiteral("regeneratePromptWithAi"), errorText(std::current_exception()));
        outcome = kOptimizeFailed;
    }
    // Success, refusal for lack of tokens and failure all meet here, so the flag is cleared on
    // every path where the chat still lives. An empty outcome then means the draft was replaced.
    billing._isOptimizingPrompt = false;
    core._notifyUi();
    co_return outcome;
}

} // namespace orvane
