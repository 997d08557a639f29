#include "app/ai/controller/ai_assistant_transcript.h"

namespace orvane {

void AiAssistantTranscript::_beginTranscriptHydrate() {}

void AiAssistantTranscript::_endTranscriptHydrate() {}

void AiAssistantTranscript::_restoreMessageSnapshotForChat(const QString &, bool) {}

void AiAssistantTranscript::_scheduleTranscriptHydrateAfterChrome(const QString &, AiChatSessionPaintKind) {}

void AiAssistantTranscript::_loadMessagesForSelectedChat() {}

bool AiAssistantTranscript::_visibleTranscriptMatchesSelectedChat() const { return false; }

void AiAssistantTranscript::_resetMessagePagination(bool) {}

void AiAssistantTranscript::_stashVisibleTranscriptInMemory(const QString &) {}

void AiAssistantTranscript::_debouncePersistCachedTranscript(const QString &) {}

} // namespace orvane
