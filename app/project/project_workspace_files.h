#pragma once

#include "app/platform/project_files.h"

namespace orvane {

// The project's files as the workspace helper reads and writes them: the
// local folder, or the cloud workspace's cache and gateway.
class ProjectWorkspaceFiles : public ProjectFiles {
public:
    std::optional<QString> readFileSync(const QString &root, const QString &relativePath) override;
    QCoro::Task<std::optional<QString>> readFile(QString root, QString relativePath) override;
    QCoro::Task<bool> writeFile(QString content, QString root, QString relativePath, bool allowCreate) override;
    QCoro::Task<bool> deletePath(QString root, QString relativePath) override;
    bool fileExists(const QString &root, const QString &relativePath) override;
    std::optional<QString> resolveProjectRelativePath(const QString &path, const std::optional<QString> &root,
                                                      const QStringList &knownPaths) override;
    QStringList cloudFilePaths() override;
    std::optional<QString> cloudProjectId() override;
    QCoro::Task<QStringList> listCloudFiles(QString projectId) override;
    bool cloudPathExists(const QString &relativePath) override;
};

} // namespace orvane
