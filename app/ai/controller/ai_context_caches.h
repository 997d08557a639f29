#pragma once

#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/model/ai_context_usage_report.h"

#include <QtGlobal>

#include <optional>

namespace orvane {

// The context figures of outgoing turns, each kept under the key of the
// inputs it was computed from, and the revision of the context
// configuration that every one of those keys includes.
struct AiContextCaches {
    qint64 configRevision = 0;
    std::optional<ConversationContextWindow> contextWindow;
    qint64 contextWindowKey = 0;
    std::optional<qint64> workspaceEstimate;
    qint64 workspaceEstimateKey = 0;
    std::optional<AiContextUsageReport> usageReport;
    qint64 usageReportKey = 0;

    // Every figure is computed afresh on its next read, except the report
    // of a streaming turn: the chip keeps showing it while the stream runs,
    // and its key still follows the stream's length.
    void drop(bool turnStreaming);
    // The configuration of the turn's context changed: no key computed
    // before matches any more.
    void raiseRevision() { ++configRevision; }
};

} // namespace orvane
