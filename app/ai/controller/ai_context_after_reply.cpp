/*
 * Clears what the finished turn left behind, compacts the chat's context and then updates the
 * usage chip. The revision is raised before the compaction, so figures cached earlier no longer
 * match.
 */
#include "app/ai/controller/ai_context_after_reply.h"

#include "app/ai/controller/ai_context_caches.h"
#include "app/ai/sessions/turn_session.h"

namespace orvane {

QCoro::Task<void> AiContextAfterReply::run(TurnSession &turn, AiContextCaches &caches, Steps &steps,
                                           QString chatId, std::weak_ptr<bool> alive)
{
    turn.forgetPlanAndReferences();
    turn.forgetCriticResult();
    caches.raiseRevision();
    steps.dropContextCaches();
    QCoro::Task<void> compaction = steps.compactContextForSend(chatId);
    co_await std::move(compaction);
    if (alive.expired())
        co_return;
    steps.refreshUsageChip();
    steps.redrawUsageChip();
    steps.notifyUi();
}

} // namespace orvane
