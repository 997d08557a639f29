#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/activity/ai_cursor_verify_skip_helper.h"
#include "app/ai/composer/ai_live_sign_in_boot_helper.h"
#include "app/ai/composer/orvane_stack_meta_helper.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/project/project_brand_identity_helper.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

namespace orvane {
namespace {

const QString &prepWorkspaceDroppedMessage()
{
    static const QString text = QStringLiteral("The workspace dropped. Tap Retry when it is back.");
    return text;
}

} // namespace

void AiAssistantCursorStream::_armStartAttachTimeout(const TurnScope &scope)
{
    AiActiveTurnSession &turn = core()._turn(scope);
    const QString chatId = scope.isBound() ? scope.chatId : turn.chatId;
    if (chatId.isEmpty())
        return;
    turn.startAttachTimer.cancel();
    // The timer carries the chat, not the session: a later turn of the chat
    // re-arms it, and a finished one has cancelled it.
    turn.startAttachTimer = Clock::instance().singleShot(
        AiCursorTurnFailureHelper::startAttachTimeoutMs(), core().timerContext(), [this, chatId] {
            const std::shared_ptr<AiActiveTurnSession> session = core()._turnOrNull(chatId);
            if (!session || !session->isBusy() || !session->runId.value_or(QString()).trimmed().isEmpty())
                return;
            session->startAttachTimer = TimerHandle();
            AiAbortOptions options;
            options.failureMessage = QStringLiteral("The AI assistant did not start. Try again.");
            options.asUserInterrupt = false;
            m_controller.turnStop()._abortActiveTurn(chatId, true, options);
            spawn(cancelActiveCursorRun(chatId), QStringLiteral("cancelActiveCursorRun"));
        });
}

void AiAssistantCursorStream::_stopTurnBecauseWorkspaceDropped(const QString &chatId,
                                                               const std::optional<QString> &userMessageId)
{
    const QString chat = chatId.trimmed();
    if (chat.isEmpty())
        return;
    std::optional<QString> messageId;
    core()._runWithTurnSync(chat, [&](const TurnScope &scope) {
        _setCursorComposerError(scope, QStringLiteral("workspace_gateway_unreachable"));
        AiActiveTurnSession &turn = core()._turn(scope);
        messageId = userMessageId;
        if (!messageId || messageId->isEmpty())
            messageId = turn.pendingTurnUserMessageId;
        core()._setIsStreaming(scope, false);
        core()._setStreamingChatId(scope, std::nullopt);
        core()._setActiveTurnChatId(scope, std::nullopt);
        turn.cachedStreamingStatusLabel.reset();
        turn.streamDisplayCache.reset();
        m_streamDisplay._clearStreamDisplayCache(scope);
        if (messageId && !messageId->isEmpty()) {
            QCoro::Task<void> failed =
                m_controller.delivery()._markPendingUserTurnFailed(scope, prepWorkspaceDroppedMessage(), messageId);
            spawn(std::move(failed), QStringLiteral("_markPendingUserTurnFailed"));
        }
        m_streamDisplay._notifyStreamSurface(scope);
    });
    core()._notifyUi();
}

// ---- The project before and after a run -------------------------------------------------

QCoro::Task<void> AiAssistantCursorStream::_prepareOrvaneCursorStackInfrastructure(QString projectRoot,
                                                                                  QString projectTypeId,
                                                                                  QString userPrompt)
{
    const AiRunnerOwner owner = _owner();
    // Both steps only tidy the project for the agent: a turn never fails
    // because one of them could not read or write.
    try {
        QCoro::Task<bool> boot = AiLiveSignInBootHelper::applyIfNeeded(projectRoot, projectTypeId, userPrompt);
        co_await std::move(boot);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_prepareOrvaneCursorStackInfrastructure"),
                                    errorWithStack(errorText(std::current_exception())));
    }
    if (owner.gone())
        co_return;
    const ProjectModel project = m_controller.environment().openProject().value_or(ProjectModel());
    try {
        QCoro::Task<bool> identity = ProjectBrandIdentityHelper::ensureIdentityDna(
            project.description, project.uid, project.name, projectRoot, projectTypeId, userPrompt);
        co_await std::move(identity);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_prepareOrvaneCursorStackInfrastructure"),
                                    errorWithStack(errorText(std::current_exception())));
    }
    if (owner.gone())
        co_return;
    _stackMeta = OrvaneStackMetaHelper::resolve(projectRoot, projectTypeId);
}

QCoro::Task<void> AiAssistantCursorStream::ensureOrvaneStackInfrastructureForOpenProject()
{
    // The agent workspace's root first: it is the folder the turns run in.
    QString root = m_service.attachedWorkspaceRoot().value_or(QString()).trimmed();
    if (root.isEmpty())
        root = m_controller.environment().ide().projectRoot().value_or(QString()).trimmed();
    if (root.isEmpty())
        co_return;
    try {
        QCoro::Task<void> prepare =
            _prepareOrvaneCursorStackInfrastructure(root, core()._selectedProjectTypeId().value_or(QString()), QString());
        co_await std::move(prepare);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("ensureOrvaneStackInfrastructureForOpenProject"),
                                    errorWithStack(errorText(std::current_exception())));
    }
}

QCoro::Task<void> AiAssistantCursorStream::_applyLiveSignInBootAfterRun(TurnScope scope, QString projectRoot,
                                                                        QString userPrompt)
{
    const AiCursorModeContract contract = AiCursorModeContract::forEffectiveMode(_effectiveModeForTurn(scope));
    if (AiCursorVerifySkipHelper::shouldSkipVerifyForUserMessage(userPrompt) || !contract.editsProject
        || !m_controller.canOpenSkillMenu())
        co_return;
    const QString typeId = core()._selectedProjectTypeId().value_or(QString());
    const AiRunnerOwner owner = _owner();
    try {
        // The run may have put the template's sign-in boot back.
        QCoro::Task<bool> boot = AiLiveSignInBootHelper::applyIfNeeded(projectRoot, typeId, userPrompt);
        co_await std::move(boot);
        if (owner.gone() || !AiLiveSignInBootHelper::shouldConfigureLogin(projectRoot, typeId, userPrompt))
            co_return;
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_applyLiveSignInBootAfterRun"),
                                    errorWithStack(errorText(std::current_exception())));
        co_return;
    }
    QCoro::Task<void> login = _ensureConfiguredLoginForLiveSignIn(scope, projectRoot);
    co_await std::move(login);
}

} // namespace orvane
