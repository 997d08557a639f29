/*
 * Tells web project folders apart and runs the web check over them. The check hands a worker the
 * root and two service pointers; there webProjectCheckOnIsolate lets one rule method after another
 * append to a single list. A failure on the worker comes back as text in WorkerOutcome, and the
 * check is then repeated on the calling thread through checkProjectOnCurrentIsolate. Next.js
 * projects and static sites share the middle of the rule sequence and differ at its start and end.
 */
#include "app/toolchain/web_project_check_helper.h"

#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/platform/background_isolate_helper.h"
#include "app/toolchain/design_critic.h"
#include "app/toolchain/next_project_helper.h"
#include "app/toolchain/toolchain_ide_port.h"
#include "app/toolchain/web_js_semantic_check_helper.h"
#include "app/toolchain/web_type_script_check_helper.h"

#include <QDir>
#include <QFileInfo>

namespace orvane {
namespace {

// A failure inside the worker travels back as text, so that the check can say
// which run failed before it tries again on the calling thread.
struct WorkerOutcome {
    QList<AnalyzerDiagnosticModel> diagnostics;
    // Set only when the run threw; diagnostics is then still empty, because its assignment comes
    // after the await that failed.
    std::optional<QString> error;
};

QCoro::Task<WorkerOutcome> runOnWorker(WebProjectCheckIsolateArgs args)
{
    WorkerOutcome outcome;
    try {
        QCoro::Task<QList<AnalyzerDiagnosticModel>> checking = webProjectCheckOnIsolate(std::move(args));
        outcome.diagnostics = co_await std::move(checking);
    } catch (const std::exception &error) {
        outcome.error = errorText(error);
    } catch (...) {
        outcome.error = errorText(std::current_exception());
    }
    co_return outcome;
}

} // namespace

bool WebProjectCheckHelper::isWebProjectRoot(const QString &folder)
{
    const QString root = QString(folder).trimmed();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return false;
    const QDir dir(root);
    // This test comes first so that a Flutter project is refused even when it also has an
    // index.html or a package.json.
    if (dir.exists(QStringLiteral("pubspec.yaml")))
        return false;
    if (QFileInfo(dir.filePath(QStringLiteral("index.html"))).isFile())
        return true;
    if (!QFileInfo(dir.filePath(QStringLiteral("package.json"))).isFile())
        return false;
    // A package.json alone proves little, since plain Node packages have one too; a routing folder
    // or a Next.js configuration must back it up.
    if (QFileInfo(dir.filePath(QStringLiteral("app"))).isDir() || QFileInfo(dir.filePath(QStringLiteral("pages"))).isDir())
        return true;
    for (const char *config : {"next.config.ts", "next.config.js", "next.config.mjs"}) {
        if (QFileInfo(dir.filePath(QLatin1String(config))).isFile())
            return true;
    }
    return false;
}

QCoro::Task<QList<AnalyzerDiagnosticModel>> WebProjectCheckHelper::checkProject(QString projectRoot)
{
    WebProjectCheckIsolateArgs args;
    // Copied, not moved: the retry below needs projectRoot again after args has gone to the
    // worker.
    args.projectRoot = projectRoot;
    args.ide = &appContainer().port<ToolchainIdePort>();
    args.critic = &appContainer().port<DesignCritic>();
    QCoro::Task<WorkerOutcome> running =
        BackgroundIsolateHelper::instance().run(&runOnWorker, std::move(args), BackgroundRunOptions{.force = true});
    WorkerOutcome outcome = co_await std::move(running);
    if (!outcome.error) {
        QList<AnalyzerDiagnosticModel> diagnostics = std::move(outcome.diagnostics);
        co_return diagnostics;
    }
    log(QStringLiteral("WebProjectCheckHelper.checkProject isolate failed: ") + errorWithStack(*outcome.error));
    // No overrides here, as in the worker run, so both attempts check the same input. An exception
    // from this one is not caught.
    QCoro::Task<QList<AnalyzerDiagnosticModel>> inline_ = checkProjectOnCurrentIsolate(std::nullopt, projectRoot);
    const QList<AnalyzerDiagnosticModel> diagnostics = co_await std::move(inline_);
    co_return diagnostics;
}

QCoro::Task<QList<AnalyzerDiagnosticModel>> WebProjectCheckHelper::checkProjectOnCurrentIsolate(
    std::optional<QMap<QString, QString>> overrides, QString projectRoot)
{
    WebProjectCheckIsolateArgs args;
    args.projectRoot = std::move(projectRoot);
    args.overrides = overrides.value_or(QMap<QString, QString>{});
    args.ide = &appContainer().port<ToolchainIdePort>();
    args.critic = &appContainer().port<DesignCritic>();
    QCoro::Task<QList<AnalyzerDiagnosticModel>> checking = webProjectCheckOnIsolate(std::move(args));
    const QList<AnalyzerDiagnosticModel> diagnostics = co_await std::move(checking);
    co_return diagnostics;
}

QCoro::Task<QList<AnalyzerDiagnosticModel>> webProjectCheckOnIsolate(WebProjectCheckIsolateArgs args)
{
    QList<AnalyzerDiagnosticModel> out;
    const QString root = args.projectRoot;
    // A root that is no folder yields an empty list, the same answer as a project without
    // findings.
    if (!QFileInfo(root).isDir())
        co_return out;
    const bool next = NextProjectHelper::isNextProjectPath(root);
    const QDir dir(root);
    const bool hasIndex = QFileInfo(dir.filePath(QStringLiteral("index.html"))).isFile();

    if (next) {
        WebProjectCheckHelper::checkNextAppEntry(root, out);
        if (hasIndex) {
            out.append({QStringLiteral("index.html"), 1, 1,
                         QStringLiteral("Root index.html is ignored by Next.js preview — fix app/page (or pages/) "
                                        "instead; do not add a stub index.html to pass web check"),
                         QStringLiteral("error")});
        }
    } else if (!hasIndex) {
        // Without its entry page a static site gets this one finding and no further rule runs. A
        // Next.js project without an entry page goes on through the remaining rules.
        out.append({QStringLiteral("index.html"), 1, 1, QStringLiteral("Missing entry document index.html"),
                    QStringLiteral("error")});
        co_return out;
    }
    if (!next)
        WebProjectCheckHelper::checkImportMaps(root, out);
    WebProjectCheckHelper::checkHorizontalPageScrollRisks(root, out);
    WebProjectCheckHelper::checkPackageJson(root, next, out);
    WebProjectCheckHelper::checkMarketingCraft(*args.critic, args.overrides, root, out);
    // The task writes into out by reference, so it has to finish before out is extended or
    // returned below.
    QCoro::Task<void> syntax = WebProjectCheckHelper::checkSourceSyntax(*args.ide, root, out);
    co_await std::move(syntax);
    // The compiler runs for Next.js projects with a tsconfig.json; static sites get the
    // regular-expression rules further down instead.
    if (next && WebTypeScriptCheckHelper::shouldRunForProject(root)) {
        QCoro::Task<QList<AnalyzerDiagnosticModel>> typing = WebTypeScriptCheckHelper::checkProject(root);
        const QList<AnalyzerDiagnosticModel> typeErrors = co_await std::move(typing);
        out.append(typeErrors);
    }
    if (!next)
        WebJsSemanticCheckHelper::checkProject(args.overrides, out, root);
    co_return out;
}

} // namespace orvane
