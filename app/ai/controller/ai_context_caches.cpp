/*
 * Empties the cached context figures and zeroes their keys, sparing a streaming turn's usage
 * report; configRevision stays unchanged.
 */
#include "app/ai/controller/ai_context_caches.h"

namespace orvane {

void AiContextCaches::drop(bool turnStreaming)
{
    contextWindow.reset();
    contextWindowKey = 0;
    workspaceEstimate.reset();
    workspaceEstimateKey = 0;
    if (!turnStreaming) {
        usageReport.reset();
        usageReportKey = 0;
    }
}

} // namespace orvane
