#include "app/ai/markup/ai_file_diff_workspace_hooks.h"

#include "app/core/path_confinement.h"
#include "app/platform/cloud_workspace_helper.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace orvane {
namespace {

// Workers read the hooks too (the live disk diff), so the installed set is
// swapped whole under a lock and read as a shared snapshot.
QMutex &fileDiffHooksMutex()
{
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<const AiFileDiffWorkspaceHooks> &fileDiffHooksSlot()
{
    static std::shared_ptr<const AiFileDiffWorkspaceHooks> hooks = std::make_shared<AiFileDiffWorkspaceHooks>();
    return hooks;
}

std::shared_ptr<const AiFileDiffWorkspaceHooks> currentFileDiffHooks()
{
    QMutexLocker lock(&fileDiffHooksMutex());
    return fileDiffHooksSlot();
}

} // namespace

void AiFileDiffWorkspaceHooks::install(AiFileDiffWorkspaceHooks hooks)
{
    auto next = std::make_shared<const AiFileDiffWorkspaceHooks>(std::move(hooks));
    QMutexLocker lock(&fileDiffHooksMutex());
    fileDiffHooksSlot() = std::move(next);
}

bool AiFileDiffWorkspaceHooks::isConfined(const QString &projectRoot, const QString &relativePath)
{
    QString path = relativePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.trimmed().isEmpty() || path.contains(QChar(0)))
        return false;
    if (CloudWorkspaceHelper::isVirtualRoot(projectRoot)) {
        // The cloud cache is keyed by relative path: only the lexical rules
        // apply.
        if (path.startsWith(QLatin1Char('/')) || (path.size() >= 2 && path.at(1) == QLatin1Char(':')))
            return false;
        const QString cleaned = QDir::cleanPath(path);
        return cleaned != QLatin1String("..") && !cleaned.startsWith(QLatin1String("../"));
    }
    return PathConfinement::resolveRelative(projectRoot, path).has_value();
}

std::optional<QString> AiFileDiffWorkspaceHooks::callReadFileSync(const QString &projectRoot, const QString &relativePath)
{
    if (projectRoot.trimmed().isEmpty() || !isConfined(projectRoot, relativePath))
        return std::nullopt;
    const auto hooks = currentFileDiffHooks();
    return hooks->readFileSync ? hooks->readFileSync(projectRoot, relativePath) : std::nullopt;
}

bool AiFileDiffWorkspaceHooks::callProjectRelativeFileExists(const QString &projectRoot, const QString &relativePath)
{
    if (projectRoot.trimmed().isEmpty() || !isConfined(projectRoot, relativePath))
        return false;
    const auto hooks = currentFileDiffHooks();
    return hooks->projectRelativeFileExists && hooks->projectRelativeFileExists(projectRoot, relativePath);
}

std::optional<QString> AiFileDiffWorkspaceHooks::callResolveProjectRelativePath(const QString &path,
                                                                            const std::optional<QString> &projectRoot)
{
    const auto hooks = currentFileDiffHooks();
    return hooks->resolveProjectRelativePath ? hooks->resolveProjectRelativePath(path, projectRoot) : std::nullopt;
}

} // namespace orvane
