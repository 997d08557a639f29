/*
 * Checks a project folder and turns the findings into one list of diagnostics.
 * analyzeProjectChecked does the routing: cloud roots are skipped, a recent result is reused, web
 * folders go to the web check and the rest to "dart analyze", and placeholder findings are added
 * at the end. CheckRun carries a ran flag beside the list, so an empty list from a check that
 * could not start is not taken for a pass. The remaining functions choose the command text to
 * display and do not run it.
 */
#include "app/ai/composer/ai_analyzer_helper.h"

#include "app/ai/composer/project_source_placeholder_helper.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_type.h"
#include "app/platform/safe_process_helper.h"
#include "app/toolchain/flutter_process_helper.h"
#include "app/toolchain/next_project_helper.h"
#include "app/toolchain/web_project_check_helper.h"

#include <QMap>
#include <QStringList>

namespace orvane {

AiAnalyzerHelper &AiAnalyzerHelper::instance()
{
    static AiAnalyzerHelper _singleton;
    return _singleton;
}

// The root is taken by value, here and in the other coroutines, because a reference could dangle
// once the coroutine is suspended. Diagnostics of severity info or hint do not spoil success; one
// warning does.
QCoro::Task<AiAnalyzeToolOutcome> AiAnalyzerHelper::runAnalyzeToolDetailed(QString projectRoot)
{
    CheckRun run = co_await analyzeProjectChecked(std::move(projectRoot));
    AiAnalyzeToolOutcome outcome;
    outcome.diagnostics = run.diagnostics;
    bool clean = true;
    for (const AnalyzerDiagnosticModel &d : run.diagnostics) {
        if (d.severity == QLatin1String("error") || d.severity == QLatin1String("warning"))
            clean = false;
    }
    // A check that never ran has proved nothing.
    outcome.result.success = run.ran && clean;
    co_return outcome;
}

QCoro::Task<QList<AnalyzerDiagnosticModel>> AiAnalyzerHelper::analyzeProject(QString projectRoot)
{
    CheckRun run = co_await analyzeProjectChecked(std::move(projectRoot));
    co_return run.diagnostics;
}

QCoro::Task<AiAnalyzerHelper::CheckRun> AiAnalyzerHelper::analyzeProjectChecked(QString projectRoot)
{
    // A cloud project is checked on its machine, not here.
    if (CloudWorkspaceHelper::isVirtualRoot(projectRoot))
        co_return CheckRun{{}, false};
    const qint64 now = Clock::instance().nowMs();
    // The age counts from the end of the last check, so a slow check still gets its full 1500 ms:
    // finished at 10000, it answers at 11499 and runs again at 11500. There is one entry, so
    // checking another root replaces it.
    if (_cache && _cache->root == projectRoot && now - _cache->finishedAtMs < kCacheMs)
        co_return CheckRun{_cache->diagnostics, true};

    CheckRun run;
    if (WebProjectCheckHelper::isWebProjectRoot(projectRoot)) {
        run.diagnostics = co_await WebProjectCheckHelper::checkProject(projectRoot);
        run.ran = true;
    } else {
        run = co_await runDartAnalyzeChecked(projectRoot);
    }
    // Placeholders are added even when the check did not run, and before the result is cached, so
    // a cached answer already holds them.
    const QList<AnalyzerDiagnosticModel> placeholders = ProjectSourcePlaceholderHelper::scan(projectRoot);
    run.diagnostics.append(placeholders);
    // A check that could not run is not remembered, so the next call tries again at once.
    if (run.ran)
        _cache = CacheEntry{projectRoot, run.diagnostics, Clock::instance().nowMs()};
    co_return run;
}

QCoro::Task<QList<AnalyzerDiagnosticModel>> AiAnalyzerHelper::runDartAnalyze(QString projectRoot)
{
    CheckRun run = co_await runDartAnalyzeChecked(std::move(projectRoot));
    co_return run.diagnostics;
}

QCoro::Task<AiAnalyzerHelper::CheckRun> AiAnalyzerHelper::runDartAnalyzeChecked(QString projectRoot)
{
    // analyzeProjectChecked has already sorted out web folders; this test serves runDartAnalyze,
    // which comes here directly.
    if (WebProjectCheckHelper::isWebProjectRoot(projectRoot))
        co_return CheckRun{{}, false};
    QString executable = QStringLiteral("dart");
    ProcessRunOptions options;
    options.workingDirectory = projectRoot;
    try {
        executable = FlutterProcessHelper::resolveDartPath();
        // The inner try keeps the resolved path when only the environment fails. If the path
        // itself cannot be resolved, the plain name "dart" is used.
        try {
            options.environment = FlutterProcessHelper::processEnvironment();
        } catch (...) {
            options.environment.clear();
        }
    } catch (...) {
        executable = QStringLiteral("dart");
    }
    QStringList arguments;
    arguments << QStringLiteral("analyze");
    try {
        const ProcessResult result =
            co_await SafeProcessHelper::runWithTimeout(executable, arguments, kDartAnalyzeTimeoutMs, options);
        // 127: nothing could be started; below 0: the child died of a signal.
        if (result.exitCode == SafeProcessHelper::kMissingExecutableExitCode || result.exitCode < 0)
            co_return CheckRun{{}, false};
        QStringList texts;
        if (!result.stdoutText.trimmed().isEmpty())
            texts.append(result.stdoutText);
        if (!result.stderrText.trimmed().isEmpty())
            texts.append(result.stderrText);
        // The line break between the two streams keeps the last line of one from merging with the
        // first line of the other.
        co_return CheckRun{parseAnalyzeOutput(texts.join(QLatin1Char('\n'))), true};
    } catch (...) {
        co_return CheckRun{{}, false};
    }
}

QList<AnalyzerDiagnosticModel> AiAnalyzerHelper::parseAnalyzeOutput(const QString &output)
{
    static const QStringList severities{"error", "warning", "info", "hint"};
    const QString bullet = QStringLiteral("•");
    QList<AnalyzerDiagnosticModel> diagnostics;
    for (const QString &raw : output.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        const qsizetype at = line.indexOf(bullet);
        if (line.isEmpty() || at < 0)
            continue;
        // The text before the first bullet must be a known severity: "error • Message •
        // lib/a.dart:3:5 • code" is kept, while "Analyzing app..." has no bullet and is skipped.
        if (severities.contains(line.left(at).trimmed().toLower()))
            diagnostics.append(AnalyzerDiagnosticModel::fromAnalyzeLine(line));
    }
    return diagnostics;
}

bool AiAnalyzerHelper::isWebProject(const std::optional<QString> &projectTypeId,
                                    const std::optional<QString> &projectRoot)
{
    // A web type settles the question, but another type does not: the folder is still looked at
    // and can make the project web.
    if (projectTypeId && ProjectType::isWebTypeId(ProjectType::fromId(*projectTypeId).id))
        return true;
    if (projectRoot && !projectRoot->isEmpty())
        return WebProjectCheckHelper::isWebProjectRoot(*projectRoot);
    return false;
}

QString AiAnalyzerHelper::verifyCommandFor(const QString &projectTypeId, const std::optional<QString> &projectRoot,
                                           bool includeNextProductionBuild)
{
    if (!isWebProject(projectTypeId, projectRoot))
        return QStringLiteral("dart analyze");
    // The production build flag matters for a Next folder alone; without a root, a web type gives
    // "web check" whatever the flag says.
    if (projectRoot && !projectRoot->isEmpty() && NextProjectHelper::isNextProjectPath(*projectRoot)) {
        return includeNextProductionBuild ? QStringLiteral("web check + next build")
                                          : QStringLiteral("web check + tsc");
    }
    return QStringLiteral("web check");
}

QString AiAnalyzerHelper::verifyTodoStep(const QString &projectTypeId)
{
    return QStringLiteral("Verify — ") + verifyCommandFor(projectTypeId);
}

} // namespace orvane
