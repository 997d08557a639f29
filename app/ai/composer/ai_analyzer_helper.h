#pragma once

#include "app/ai/model/ai_project_records.h"
#include "app/ai/model/ai_tool_result.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// What a project check found and whether the check passed.
struct AiAnalyzeToolOutcome {
    QList<AnalyzerDiagnosticModel> diagnostics;
    AiToolResult result;
};

// Runs the local static check of a project ("dart analyze" for Flutter, the
// toolchain's web check for web folders) and names the verify command that
// the agent and the user see. One instance for the process; it remembers the
// last analysis for 1.5 s.
class AiAnalyzerHelper {
public:
    static constexpr qint64 kCacheMs = 1500;
    static constexpr qint64 kDartAnalyzeTimeoutMs = 120000;

    static AiAnalyzerHelper &instance();

    // Success is true when no diagnostic is an error or a warning, and false
    // when the check could not run at all (no dart, time limit, a failed child).
    QCoro::Task<AiAnalyzeToolOutcome> runAnalyzeToolDetailed(QString projectRoot);
    // The check's diagnostics, then any tutorial placeholders. A failure of
    // the web check or of the placeholder scan reaches the caller.
    QCoro::Task<QList<AnalyzerDiagnosticModel>> analyzeProject(QString projectRoot);
    // Never fails: a check that could not run gives the empty list.
    QCoro::Task<QList<AnalyzerDiagnosticModel>> runDartAnalyze(QString projectRoot);

    static QList<AnalyzerDiagnosticModel> parseAnalyzeOutput(const QString &output);
    static bool isWebProject(const std::optional<QString> &projectTypeId,
                             const std::optional<QString> &projectRoot = std::nullopt);
    // "dart analyze", "web check", "web check + tsc" or "web check + next build".
    static QString verifyCommandFor(const QString &projectTypeId,
                                    const std::optional<QString> &projectRoot = std::nullopt,
                                    bool includeNextProductionBuild = false);
    // "Verify — " and the verify command of the type without a folder.
    static QString verifyTodoStep(const QString &projectTypeId);

private:
    struct CheckRun {
        QList<AnalyzerDiagnosticModel> diagnostics;
        bool ran = false;
    };
    struct CacheEntry {
        QString root;
        QList<AnalyzerDiagnosticModel> diagnostics;
        qint64 finishedAtMs = 0;
    };

    AiAnalyzerHelper() = default;
    QCoro::Task<CheckRun> analyzeProjectChecked(QString projectRoot);
    QCoro::Task<CheckRun> runDartAnalyzeChecked(QString projectRoot);

    std::optional<CacheEntry> _cache;
};

} // namespace orvane
