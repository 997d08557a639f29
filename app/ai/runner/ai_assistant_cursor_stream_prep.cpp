/*
 * Runs after a turn to re-apply the project's live sign-in boot and then set up its login. Modes
 * that do not edit the project, messages that skip verification and a closed skill menu end it
 * before any work. The boot step comes first, and the login step follows only if the boot step did
 * not throw and the login is still wanted.
 */
#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/activity/ai_cursor_verify_skip_helper.h"
#include "app/ai/composer/ai_live_sign_in_boot_helper.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/errors.h"

namespace orvane {

// ---- The project before and after a run -------------------------------------------------

QCoro::Task<void> AiAssistantCursorStream::_applyLiveSignInBootAfterRun(TurnScope scope, QString projectRoot,
                                                                        QString userPrompt)
{
    const AiCursorModeContract contract = AiCursorModeContract::forEffectiveMode(_effectiveModeForTurn(scope));
    if (AiCursorVerifySkipHelper::shouldSkipVerifyForUserMessage(userPrompt) || !contract.editsProject
        || !m_controller.canOpenSkillMenu())
        co_return;
    const QString typeId = core()._selectedProjectTypeId().value_or(QString());
    // Taken before the first suspension, because this object may be gone when the coroutine
    // resumes. It is tested first after the await, so nothing below touches members of a dead
    // object.
    const AiRunnerOwner owner = _owner();
    try {
        // The run may have put the template's sign-in boot back.
        QCoro::Task<bool> boot = AiLiveSignInBootHelper::applyIfNeeded(projectRoot, typeId, userPrompt);
        co_await std::move(boot);
        if (owner.gone() || !AiLiveSignInBootHelper::shouldConfigureLogin(projectRoot, typeId, userPrompt))
            co_return;
    } catch (...) {
        // A failed boot is logged and not rethrown, and the login step is skipped. The login await
        // stands outside this try, so its exceptions reach the awaiting caller.
        AiAssistantCore::logFailure(QStringLiteral("_applyLiveSignInBootAfterRun"),
                                    errorWithStack(errorText(std::current_exception())));
        co_return;
    }
    QCoro::Task<void> login = _ensureConfiguredLoginForLiveSignIn(scope, projectRoot);
    co_await std::move(login);
}

} // namespace orvane
