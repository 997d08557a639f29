#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/controller_ai_assistant.h"

namespace orvane {

void AiAssistantCursorStream::_appendStreamingLegChunk(const TurnScope &scope, const QString &text)
{
    core()._turn(scope).appendStreamingChunk(text);
}

void AiAssistantCursorStream::_resetStreamingLegBuffer(const TurnScope &scope)
{
    AiActiveTurnSession &turn = core()._turn(scope);
    turn.streamingLegBuffer.clear();
    turn.streamingLegText.clear();
    turn.streamingLegTextDirty = false;
}

void AiAssistantCursorStream::_scheduleThinkingTipPatch(const QString &chatId)
{
    m_controller.streamDisplay()._notifyStreamUiThrottled(chatId);
}

void AiAssistantCursorStream::_scheduleLiveProcessLogPatch(const QString &chatId)
{
    m_controller.streamDisplay()._notifyStreamUiThrottled(chatId);
}

void AiAssistantCursorStream::_flushLiveProcessLogPatch(const QString &chatId)
{
    core()._runWithTurnSync(chatId, [this](const TurnScope &scope) { _patchLiveProcessLogDisplay(scope); });
}

} // namespace orvane
