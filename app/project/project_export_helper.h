#pragma once

#include "app/platform/file_model.h"
#include "app/project/export/project_export_result.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The local copies of projects: the managed projects folder the system owns
// and the documents export folder, and the export of a project into a local
// Flutter or web project folder (the export group is in app/project/export/). Finds and caches both roots, names a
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

    // Removal of one folder, run on a file-job worker; tests install one
    // that fails.
    using RemoveFolder = std::function<bool(const QString &folder)>;
    static RemoveFolder setRemoveFolder(RemoveFolder remove);

    static bool _canWriteToDirectory(const QString &folder);

    // ---- Export (files as the IDE holds them -> a local project folder) ----
    //
    // An export never lands in a folder that already holds files (the user's
    // own project, an earlier export): the first free name wins ("my_app",
    // "my_app_2", ...). Every path of the given files is confined to the
    // export folder; a path that would leave it is logged and skipped.

    // A Flutter project; at most two attempts, none after the second fails.
    static QCoro::Task<std::optional<ProjectExportResult>> exportProject(
        QList<FileModel> files, QString packageName, QString projectName,
        QString typeId = QStringLiteral("flutter_app"), ProjectExportLocation location = ProjectExportLocation::managed,
        std::optional<QString> exportParentFolder = std::nullopt);
    // A web project; the scaffold fills in what an export without an entry
    // page lacks, never replacing an exported file. Errors reach the caller.
    static QCoro::Task<std::optional<ProjectExportResult>> exportWebProject(
        QList<FileModel> files, QString projectName, ProjectExportLocation location = ProjectExportLocation::managed,
        std::optional<QString> exportParentFolder = std::nullopt);
    // A fresh Next.js site (13 files and the stack metadata).
    static QCoro::Task<ProjectExportResult> createWebProject(std::optional<QString> exportParentFolder,
                                                             ProjectExportLocation location, QString projectName);
    static QString defaultPubspecYaml(const QString &packageName, const QString &typeId);
    // Local packages, manifest dependencies and first-build fixes of an
    // exported Flutter project; a failed dependency install is only logged.
    static QCoro::Task<void> repairVendoredScaffold(QString folder);

    // The entry points of the IDE's export action: always the documents
    // location with the chosen parent folder.
    static QCoro::Task<std::optional<ProjectExportResult>> exportProjectToDocuments(
        QString parentFolder, QList<FileModel> files, QString packageName, QString projectName, QString typeId);
    static QCoro::Task<std::optional<ProjectExportResult>> createFlutterProjectToDocuments(
        QString parentFolder, QString packageName, QString projectName, QString typeId);
    static QCoro::Task<std::optional<ProjectExportResult>> exportWebProjectToDocuments(
        QString parentFolder, QList<FileModel> files, QString projectName);
    static QCoro::Task<std::optional<ProjectExportResult>> createWebProjectToDocuments(QString parentFolder,
                                                                                      QString projectName);

    // The parent in normal form, "/", and the safe name of the project.
    static QString projectPathInParent(const QString &parentFolder, const QString &projectName);
    // Lower case, runs of other characters than a-z and 0-9 become one "_",
    // no "_" at either end; "project" when nothing is left.
    static QString _safeName(const QString &name);
    // The folder an export of this name writes into: the safe name, or the
    // first "<name>_<n>" (n from 2) that does not exist or is empty.
    static QString _freeExportFolder(const QString &parentFolder, const QString &projectName);

    // The app icon among a local project's files: "assets/logo" (standard
    // names, then the manifest's launcher icons, then the first image), and
    // for web types "app/icon.png" or "public/app-icon.png". Every candidate
    // stays inside the folder. Errors of reading the manifest reach the caller.
    static std::optional<QString> resolveAppIconPathInRoot(const QString &projectFolder, const QString &typeId);
    // The same search in the project's managed local copy.
    static QCoro::Task<std::optional<QString>> resolveAppIconPathForProject(QString projectId, QString typeId);
    // Launcher-icon paths of "pubspec.yaml" in first-seen order.
    static QStringList _launcherIconPathsFromPubspec(const QString &projectFolder);

    // The manifest's dependency repair (local storage path, sound and image
    // packages, app check).
    static QString _ensureScaffoldPubspecDepsContent(const QString &pubspec);
    // Rewrites "package:<old>/" to "package:<new>/" in lib/ and test/;
    // the project-relative paths it changed.
    static QStringList _rewritePackageImports(const QString &newName, const QString &oldName, const QString &folder);

private:
    static QCoro::Task<QString> _exportFolderFor(ProjectExportLocation location, std::optional<QString> exportParentFolder,
                                                 QString projectName);
    static QCoro::Task<ProjectExportResult> _exportProjectOnce(QString folder, QList<FileModel> files,
                                                               QString packageName, QString projectName, QString typeId);
    static QCoro::Task<ProjectExportResult> _writeWebScaffold(QString folder, QString projectName, bool keepExisting);
    static void _repairPubspecName(const QString &packageName, const QString &folder);
    static void _ensureIntelliJProjectFiles(const QString &packageName, const QString &folder);

    static QCoro::Task<bool> _deleteManagedDirectory(QString path);
    // A folder that may be deleted: a direct child of the managed root, no
    // "." or ".." in its text, not a link.
    static bool isDeletableManagedFolder(const QString &candidate, const QString &managedRoot);
};

} // namespace orvane
