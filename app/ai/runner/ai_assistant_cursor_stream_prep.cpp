#include "app/ai/runner/ai_assistant_cursor_stream.h"

namespace orvane {

void AiAssistantCursorStream::_patchOutgoingPrepDisplay(const TurnScope &, const QString &) {}
void AiAssistantCursorStream::_patchStreamDisplayForTurnPhase(const TurnScope &, const QString &) {}
void AiAssistantCursorStream::_patchLiveProcessLogDisplay(const TurnScope &) {}
void AiAssistantCursorStream::_armStartAttachTimeout(const TurnScope &) {}
void AiAssistantCursorStream::_resetAgentToolState(const TurnScope &) {}
void AiAssistantCursorStream::_resetStreamBaselinesForTurn(const TurnScope &) {}
void AiAssistantCursorStream::_stopTurnBecauseWorkspaceDropped(const QString &, const std::optional<QString> &) {}

} // namespace orvane
