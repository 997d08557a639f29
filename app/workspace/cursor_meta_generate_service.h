#pragma once

#include "app/ai/model/ai_vertex_usage.h"
#include "app/workspace/cursor_agent_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

struct CursorMetaGenerateResult {
    std::optional<QString> text;
    std::optional<AiVertexUsage> usage;
};

// Short texts of the assistant's own (summaries, optimised prompts, design
// briefs) from one-shot agent turns with the system's own tools off.
class CursorMetaGenerateService {
public:
    static constexpr qint64 defaultTimeLimitMs = 45000;

    using TurnStarter = std::function<CursorEventStream(CursorTurnRequest)>;
    using RunCanceller = std::function<QCoro::Task<bool>(QString runId)>;

    // Defaults to the process-wide turn service.
    CursorMetaGenerateService(TurnStarter start = {}, RunCanceller cancel = {});
    static CursorMetaGenerateService &instance();

    // Never throws: every failure gives no text and the usage seen so far.
    QCoro::Task<CursorMetaGenerateResult> generate(QString mode, QString modelId, QString projectRoot,
                                                   QString instructions,
                                                   std::optional<AiCursorTurnModelParams> modelParams,
                                                   QString userMessage, std::optional<QString> apiKey = std::nullopt,
                                                   std::optional<QList<CursorSendImage>> images = std::nullopt,
                                                   std::optional<QString> runToken = std::nullopt,
                                                   qint64 timeLimitMs = defaultTimeLimitMs);

private:
    TurnStarter m_start;
    RunCanceller m_cancel;
};

} // namespace orvane
