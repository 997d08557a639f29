/*
 * Keeps one process-wide set of project hooks and forwards the composer's calls to it. Each call
 * looks its hook up afresh through current, so a later install takes effect from the next call on.
 */
#include "app/ai/composer/ai_composer_project_hooks.h"

namespace orvane {
namespace {

AiComposerProjectHooks &installedComposerProjectHooks()
{
    // Built on first use with empty hooks, so a call made before install still reaches a valid
    // object.
    static AiComposerProjectHooks hooks;
    return hooks;
}

} // namespace

const AiComposerProjectHooks &AiComposerProjectHooks::current()
{
    return installedComposerProjectHooks();
}

void AiComposerProjectHooks::install(AiComposerProjectHooks hooks)
{
    // Replaces the whole set: a hook left empty in the argument is missing afterwards, even if it
    // was set before.
    installedComposerProjectHooks() = std::move(hooks);
}

std::optional<QString> AiComposerProjectHooks::callReadFileSync(const QString &projectRoot,
                                                                const QString &relativePath)
{
    const auto &hook = current().readFileSync;
    return hook ? hook(projectRoot, relativePath) : std::nullopt;
}

QCoro::Task<std::optional<QString>> AiComposerProjectHooks::callReadFile(QString projectRoot, QString relativePath)
{
    // A copy, not a reference: install may replace the set while this coroutine is suspended, and
    // the copy keeps the running callable alive.
    const auto hook = current().readFile;
    if (!hook)
        co_return std::nullopt;
    co_return co_await hook(std::move(projectRoot), std::move(relativePath));
}

QCoro::Task<bool> AiComposerProjectHooks::callWriteFile(QString content, QString projectRoot, QString relativePath,
                                                        bool allowCreate)
{
    const auto hook = current().writeFile;
    // The caller cannot tell this false from one the hook returned.
    if (!hook)
        co_return false;
    co_return co_await hook(std::move(content), std::move(projectRoot), std::move(relativePath), allowCreate);
}

QList<AnalyzerDiagnosticModel> AiComposerProjectHooks::callScanPlaceholders(const QString &projectRoot)
{
    const auto &hook = current().scanPlaceholders;
    return hook ? hook(projectRoot) : QList<AnalyzerDiagnosticModel>();
}

std::optional<QString> AiComposerProjectHooks::callResolveProjectRelativePath(const QString &path,
                                                                              const std::optional<QString> &projectRoot,
                                                                              const QStringList &knownPaths)
{
    const auto &hook = current().resolveProjectRelativePath;
    return hook ? hook(path, projectRoot, knownPaths) : std::nullopt;
}

} // namespace orvane
