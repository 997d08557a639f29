/*
 * Runs the project's own TypeScript compiler and turns its output into diagnostics. checkProject
 * first asks shouldRunForProject, then looks for a recent result in the thread's cache, and only
 * then finds Node and tsc.js, runs them without emitting files and parses what they print. Results
 * of completed runs are cached; a missing compiler, a time-out or a failed start gives an empty
 * list and leaves the cache alone. An empty list therefore does not prove that the types are
 * right.
 */
#include "app/toolchain/web_type_script_check_helper.h"

#include "app/core/clock.h"
#include "app/platform/project_disk_walk_helper.h"
#include "app/platform/safe_process_helper.h"
#include "app/toolchain/next_project_helper.h"
#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <exception>
#include <optional>

namespace orvane {
namespace {

struct TscInvocation {
    QString executable;
    // Goes before the compiler's options. Here it holds the path of tsc.js, because the executable
    // is Node.
    QStringList prefixArgs;
};

struct CachedResult {
    QString key;
    QList<AnalyzerDiagnosticModel> diagnostics;
    qint64 storedMs = 0;
};

// Holds one result per thread, so checking a second project on the same thread replaces the first
// one's entry.
std::optional<CachedResult> &threadCache()
{
    thread_local std::optional<CachedResult> cache;
    return cache;
}

// Joins the path and the modification times of the two configuration files, for example
// "/work/site|1000|2000"; a missing file adds no part. Source files are not part of the key, so
// after an edit to them only the age limit retires the old result.
QString cacheKeyFor(const QString &projectRoot)
{
    QStringList parts{QDir::fromNativeSeparators(projectRoot)};
    const QDir dir(projectRoot);
    for (const char *name : {"tsconfig.json", "package.json"}) {
        const QFileInfo file(dir.filePath(QLatin1String(name)));
        if (file.exists())
            parts.append(QString::number(file.lastModified().toMSecsSinceEpoch()));
    }
    return parts.join(QLatin1Char('|'));
}

// Only the project's own compiler runs. Falling back to a package runner would
// fetch whatever package carries the compiler's short name and run it.
QCoro::Task<std::optional<TscInvocation>> resolveTscInvocation(QString projectRoot)
{
    const std::optional<QString> node = co_await OrvaneShellEnvironmentHelper::lookupOnPath(QStringLiteral("node"));
    const QString tsc = QDir(projectRoot).filePath(QStringLiteral("node_modules/typescript/lib/tsc.js"));
    if (!node || !QFileInfo(tsc).isFile())
        co_return std::nullopt;
    co_return TscInvocation{*node, {QFileInfo(tsc).absoluteFilePath()}};
}

// Once a source is found, the folder test refuses further folders and the walk ends early. Leaving
// out node_modules matters for the answer as well: the .d.ts files of installed packages would
// otherwise count as the project's sources.
bool hasTypeScriptSources(const QString &projectRoot)
{
    bool found = false;
    ProjectDiskWalkHelper::forEachFile(
        [&](const QString &relative, const QFileInfo &) {
            const QString lower = relative.toLower();
            if (lower.endsWith(QLatin1String(".ts")) || lower.endsWith(QLatin1String(".tsx")))
                found = true;
        },
        projectRoot,
        [&](const QString &relative) {
            const QString name = relative.section(QLatin1Char('/'), -1).toLower();
            return found || name == QLatin1String("node_modules") || name == QLatin1String(".next");
        });
    return found;
}

// Brings both path styles into one form: ".\src\a.ts" and "./src/a.ts" both become "src/a.ts".
QString compilerFilePath(QString file)
{
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (file.startsWith(QLatin1String("./")))
        file.remove(0, 2);
    return file;
}

// The patterns capture digits only, so the conversion fails just for a number too large for 64
// bits; the position then becomes 1.
qint64 compilerNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 1;
}

} // namespace

bool WebTypeScriptCheckHelper::isTypeScriptProject(const QString &projectRoot)
{
    return QFileInfo(QDir(projectRoot).filePath(QStringLiteral("tsconfig.json"))).isFile();
}

bool WebTypeScriptCheckHelper::shouldRunForProject(const QString &projectRoot)
{
    // The order saves work: the disk is walked only for a project that has a tsconfig.json and is
    // not a Next.js one.
    return isTypeScriptProject(projectRoot) &&
           (NextProjectHelper::isNextProjectPath(projectRoot) || hasTypeScriptSources(projectRoot));
}

QCoro::Task<QList<AnalyzerDiagnosticModel>> WebTypeScriptCheckHelper::checkProject(QString projectRoot)
{
    if (!shouldRunForProject(projectRoot))
        co_return QList<AnalyzerDiagnosticModel>{};
    const QString key = cacheKeyFor(projectRoot);
    std::optional<CachedResult> &cache = threadCache();
    const qint64 started = Clock::instance().nowMs();
    // Path, configuration times and age must all fit. The age counts from the end of the earlier
    // run, since storedMs is taken after the compiler has finished.
    if (cache && cache->key == key && started - cache->storedMs < kCacheMs) {
        QList<AnalyzerDiagnosticModel> reused = cache->diagnostics;
        co_return reused;
    }
    const std::optional<TscInvocation> invocation = co_await resolveTscInvocation(projectRoot);
    // Nothing is cached here, so a compiler installed later is picked up by the next call.
    if (!invocation)
        co_return QList<AnalyzerDiagnosticModel>{};

    QStringList arguments = invocation->prefixArgs;
    arguments << QStringLiteral("--noEmit") << QStringLiteral("--pretty") << QStringLiteral("false");
    ProcessRunOptions options;
    options.workingDirectory = projectRoot;
    options.environment = OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
    options.runInShell = OrvaneShellEnvironmentHelper::requiresWindowsShell(invocation->executable);
    ProcessResult result;
    try {
        result = co_await SafeProcessHelper::runWithTimeout(invocation->executable, arguments, kCompileTimeoutMs,
                                                            options);
    } catch (const std::exception &) {
        // A time-out or a start failure leaves the last result in place.
        co_return QList<AnalyzerDiagnosticModel>{};
    }
    QStringList output;
    for (const QString &stream : {result.stdoutText, result.stderrText}) {
        if (!stream.trimmed().isEmpty())
            output.append(stream);
    }
    QList<AnalyzerDiagnosticModel> diagnostics;
    // On exit code 0 the output is not parsed, and the empty list is cached as the result.
    if (result.exitCode != 0)
        diagnostics = parseCompilerOutput(output.join(QLatin1Char('\n')));
    cache = CachedResult{key, diagnostics, Clock::instance().nowMs()};
    co_return diagnostics;
}

QList<AnalyzerDiagnosticModel> WebTypeScriptCheckHelper::parseCompilerOutput(const QString &text)
{
    static const QRegularExpression tscLine(QStringLiteral(R"(^(.+?)\((\d+),(\d+)\):\s+error\s+TS\d+:\s+(.+)\z)"));
    static const QRegularExpression nextPathLine(QStringLiteral(R"(^\./(.+?):(\d+):(\d+)\z)"));
    static const QRegularExpression typeErrorPrefix(QStringLiteral(R"(^type error:\s*)"),
                                                    QRegularExpression::CaseInsensitiveOption);
    QStringList lines;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        QString line = raw;
        // Trailing space must go, a carriage return included, because nextPathLine expects the
        // text to end right after the column number. Dropping empty lines also makes lines[i + 1]
        // the next line with content.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    QList<AnalyzerDiagnosticModel> out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch tsc = tscLine.match(lines[i]);
        if (tsc.hasMatch()) {
            const QString message = tsc.captured(4).trimmed();
            out.append({compilerFilePath(tsc.captured(1)), compilerNumber(tsc.captured(2)),
                        compilerNumber(tsc.captured(3)),
                        message.isEmpty() ? QStringLiteral("TypeScript error") : message, QStringLiteral("error")});
            continue;
        }
        const QRegularExpressionMatch next = nextPathLine.match(lines[i]);
        // This form spreads over two lines, "./app/page.tsx:3:7" and then "Type error: ...". A
        // path on the last line has no message to go with it and is ignored.
        if (!next.hasMatch() || i + 1 >= lines.size())
            continue;
        const QString following = lines[i + 1].trimmed();
        const QString lower = following.toLower();
        // A path can also be printed for other reasons, so it counts only when the next line
        // mentions an error.
        if (!lower.startsWith(QLatin1String("type error:")) && !lower.contains(QLatin1String("error")))
            continue;
        // The prefix is cut from the original line, not from the lowered copy, so "Type error:
        // Cannot find name 'x'." is reported as "Cannot find name 'x'." with its case intact.
        out.append({compilerFilePath(next.captured(1)), compilerNumber(next.captured(2)),
                    compilerNumber(next.captured(3)), QString(following).remove(typeErrorPrefix),
                    QStringLiteral("error")});
    }
    return out;
}

} // namespace orvane
