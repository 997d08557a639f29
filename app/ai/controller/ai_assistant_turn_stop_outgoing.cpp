#include "app/ai/controller/ai_assistant_turn_stop.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/controller_ai_assistant.h"

namespace orvane {

void AiAssistantTurnStop::_finalizeAbortedOutgoingPipeline(const QString &) {}

void AiAssistantTurnStop::_restoreOutgoingDraftOnAbort(const QString &, const QList<ChatPendingAttachmentModel> &,
                                                       const QString &)
{
}

} // namespace orvane
