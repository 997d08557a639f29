/*
 * Adapts the abstract file interface to the code that does the work, and keeps no state of its
 * own. Calls that take a root go to the workspace helper, questions about cloud paths go to the
 * file cache, and a fresh listing goes to the gateway client.
 */
#include "app/project/project_workspace_files.h"

#include "app/project/project_workspace_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "app/workspace/workspace_gateway_client.h"

namespace orvane {

std::optional<QString> ProjectWorkspaceFiles::readFileSync(const QString &root, const QString &relativePath)
{
    return ProjectWorkspaceHelper::readFileSync(root, relativePath);
}

// Not a coroutine itself: it moves its arguments on and returns the helper's task as it is.
QCoro::Task<std::optional<QString>> ProjectWorkspaceFiles::readFile(QString root, QString relativePath)
{
    return ProjectWorkspaceHelper::readFile(std::move(root), std::move(relativePath));
}

QCoro::Task<bool> ProjectWorkspaceFiles::writeFile(QString content, QString root, QString relativePath,
                                                   bool allowCreate)
{
    return ProjectWorkspaceHelper::writeFile(std::move(content), std::move(root), std::move(relativePath),
                                             allowCreate);
}

QCoro::Task<bool> ProjectWorkspaceFiles::deletePath(QString root, QString relativePath)
{
    return ProjectWorkspaceHelper::deletePath(std::move(root), std::move(relativePath));
}

bool ProjectWorkspaceFiles::fileExists(const QString &root, const QString &relativePath)
{
    return ProjectWorkspaceHelper::projectRelativeFileExists(root, relativePath);
}

std::optional<QString> ProjectWorkspaceFiles::resolveProjectRelativePath(const QString &path,
                                                                         const std::optional<QString> &root,
                                                                         const QStringList &knownPaths)
{
    return ProjectWorkspaceHelper::resolveProjectRelativePath(path, root, knownPaths);
}

// Takes no project id, so the answer concerns whichever project the cache holds; compare
// cloudProjectId() before relying on it.
QStringList ProjectWorkspaceFiles::cloudFilePaths() { return CloudWorkspaceFileCache::filePaths(); }

std::optional<QString> ProjectWorkspaceFiles::cloudProjectId() { return CloudWorkspaceFileCache::projectId(); }

// Unlike cloudFilePaths(), this asks the gateway for a named project and must be awaited.
QCoro::Task<QStringList> ProjectWorkspaceFiles::listCloudFiles(QString projectId)
{
    return WorkspaceGatewayClient::instance().listFiles(std::move(projectId));
}

bool ProjectWorkspaceFiles::cloudPathExists(const QString &relativePath)
{
    return CloudWorkspaceFileCache::pathExists(relativePath);
}

} // namespace orvane
