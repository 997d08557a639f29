/*
 * Neither call here writes a transcript: scheduling returns at once and the exit flush completes
 * immediately.
 */
#include "app/ai/runner/ai_assistant_cursor_stream.h"

namespace orvane {

void AiAssistantCursorStream::_scheduleInFlightTranscriptCheckpoint(const TurnScope &scope) { Q_UNUSED(scope); }

QCoro::Task<void> AiAssistantCursorStream::flushInFlightTranscriptsForExit() { co_return; }

} // namespace orvane
