#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The local copies of projects: the managed projects folder the system owns
// and the documents export folder. Finds and caches both roots, names a
// project's managed folder, moves folders of the older naming and deletes a
// project's local folders - only its own folders directly under the managed
// root, never through a link and never in the documents export folder,
// which holds the user's own exports.
class ProjectExportHelper {
public:
    static inline const QString documentsRootError = QStringLiteral(
        "Could not write to Documents/OrvaneRezerer. Check folder permissions or disable iCloud sync for Documents.");
    static inline const QString deleteWarning = QStringLiteral(
        "Some local project files could not be removed. Close any preview or terminal using the project folder and try again.");

    // Backslashes to "/", trailing "/" removed while longer than one character.
    static QString normalizeDirectoryPath(const QString &path);
    // Application data + "/projects", created when missing.
    static QCoro::Task<QString> managedProjectsRoot();
    // The first writable candidate; fails with documentsRootError.
    static QCoro::Task<QString> documentsExportRoot();
    // Drops both cached roots (after a failed export).
    static void clearCachedRoots();

    static QString managedProjectDirectoryName(const QString &projectId);
    static QCoro::Task<QString> computeProjectPath(QString projectId);
    // First segment of path strictly below root; never "." or "..".
    static std::optional<QString> managedFolderSegmentUnderRoot(const QString &path, const QString &root);
    static QCoro::Task<std::optional<QString>> migrateManagedProjectToUidFolder(std::optional<QString> recordedPath,
                                                                               QString projectId);
    static QCoro::Task<std::optional<QString>> resolveManagedProjectPath(std::optional<QString> recordedPath,
                                                                        QString projectId);
    // None on success, else deleteWarning.
    static QCoro::Task<std::optional<QString>> deleteManagedLocalProject(std::optional<QString> recordedPath,
                                                                        QString projectId);
    static QCoro::Task<void> deleteManagedWorkspaceFolder(QString projectId);

    // Removal of one folder; tests install one that fails.
    using RemoveFolder = std::function<bool(const QString &folder)>;
    static RemoveFolder setRemoveFolder(RemoveFolder remove);

    static bool _canWriteToDirectory(const QString &folder);

private:
    static QCoro::Task<bool> _deleteManagedDirectory(QString path);
    // A folder that may be deleted: a direct child of the managed root, no
    // "." or ".." in its text, not a link.
    static bool isDeletableManagedFolder(const QString &candidate, const QString &managedRoot);
};

} // namespace orvane
