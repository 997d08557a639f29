#pragma once

#include "app/ai/model/ai_vertex_usage.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace orvane {

// Counts each agent run's usage once into a turn and bills it once. The sets
// and flags live in the turn's session; usage without a run id is counted
// and billed once per leg.
class AiCursorUsageBillingHelper {
public:
    using ReadFlag = std::function<bool()>;
    using WriteFlag = std::function<void(bool)>;

    static bool shouldMergeRunUsage(const ReadFlag &mergedWithoutRun, const std::optional<QString> &runId,
                                    QSet<QString> &mergedRunIds, const WriteFlag &setMergedWithoutRun);
    static bool shouldBillRunUsage(const QSet<QString> &billedRunIds, const ReadFlag &billedWithoutRun,
                                   const std::optional<QString> &runId);
    static void markRunUsageBilled(QSet<QString> &billedRunIds, const std::optional<QString> &runId,
                                   const WriteFlag &setBilledWithoutRun);
    static void resetLeg(const WriteFlag &setBilledWithoutRun, const WriteFlag &setMergedWithoutRun);
    static void resetTurn(QSet<QString> &billedRunIds, QSet<QString> &mergedRunIds,
                          const WriteFlag &setBilledWithoutRun, const WriteFlag &setMergedWithoutRun);
    static qint64 billableTokensForUsage(qint64 cacheReadTokenPerCent, qint64 cacheWriteTokenPerCent,
                                         qint64 inputTokenPerCent, qint64 outputTokenPerCent,
                                         const AiVertexUsage &usage);
};

} // namespace orvane
