/*
 * Shows a short notice about the agent mode and clears it after three seconds, telling the core to
 * refresh the UI at that point. With suggestOnly set, the mode arguments play no part in the text.
 */
#include "app/ai/controller/ai_assistant_chat.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/controller_ai_assistant.h"

namespace orvane {
namespace {

constexpr qint64 kEffectiveModeNoticeMs = 3000;

} // namespace

void AiAssistantChat::_showEffectiveModeNotice(bool autoModeOn, AiAgentMode previous, AiAgentMode next,
                                               bool suggestOnly)
{
    const QString text = suggestOnly ? AiAgentModeX::modeSuggestionNotice()
                                     : AiAgentModeX::autoSwitchNotice(autoModeOn, previous, next);
    // Cancel first: if the same text is shown twice, the comparison in the callback cannot tell
    // the two notices apart.
    _effectiveModeNoticeTimer.cancel();
    _effectiveModeNotice = text;
    AiAssistantCore &core = m_controller->core();
    _effectiveModeNoticeTimer = Clock::instance().singleShot(kEffectiveModeNoticeMs, core.timerContext(), [this, text] {
        // A newer notice keeps its own three seconds.
        if (_effectiveModeNotice != text)
            return;
        _effectiveModeNotice.reset();
        _effectiveModeNoticeTimer = TimerHandle();
        m_controller->core()._notifyUi();
    });
}

} // namespace orvane
