// The file sets of ProjectWorkspaceHelper that the export and the running
// preview read: the Dart sources under lib/, the files of the running
// project with unsaved editor text, and the merge by path.
#include "app/project/project_workspace_helper.h"

#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/core/secret_redaction.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_explorer_path_filter.h"
#include "app/platform/project_type.h"
#include "app/project/project_disk_read_cache.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

namespace orvane {

namespace {

// Compares plain code units, so "lib/Z.dart" comes before "lib/a.dart". This is the same order
// that the map in mergeFileModelsByPath produces.
void sortFileModelsByPath(QList<FileModel> &files)
{
    std::sort(files.begin(), files.end(), [](const FileModel &a, const FileModel &b) { return a.path < b.path; });
}

} // namespace

// A cloud root is answered from the file cache alone, a local root by walking the folder on disk.
// Both give project-relative paths sorted the same way.
QList<FileModel> ProjectWorkspaceHelper::dartFilesFromDisk(const QString &projectId, const QString &root)
{
    QList<FileModel> files;
    if (CloudWorkspaceHelper::isVirtualRoot(root)) {
        // Taken once, so that all files of one listing carry the same time.
        const QDateTime now = Clock::instance().now();
        for (const QString &path : CloudWorkspaceFileCache::filePaths()) {
            // A listed path without cached content still gets an entry with empty text, unlike a
            // local file that cannot be read, which is left out.
            if (path.startsWith(QLatin1String("lib/")) && path.endsWith(QLatin1String(".dart")))
                files.append(FileModel{FileModel::uidForPath(path), projectId, path,
                                       CloudWorkspaceFileCache::content(path).value_or(QString()),
                                       languageForPath(path), now});
        }
        sortFileModelsByPath(files);
        return files;
    }
    // A "lib" that is a link leading out of the project is refused here.
    const auto lib = localPath(root, QStringLiteral("lib"));
    // A project without a lib folder is not an error here: the list is simply empty.
    if (!lib || !QFileInfo(*lib).isDir())
        return files;
    // Relative paths are formed against the project root rather than lib, which keeps the prefix:
    // "lib/main.dart", not "main.dart".
    const QDir rootDir(QDir::cleanPath(QDir(root).absolutePath()));
    const QDateTime now = Clock::instance().now();
    // Linked files are filtered out and linked folders are not entered, so the walk cannot leave
    // lib or run in a circle.
    QDirIterator it(*lib, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString absolute = it.next();
        const QString relative = rootDir.relativeFilePath(absolute);
        if (relative.isEmpty() || !relative.endsWith(QLatin1String(".dart")))
            continue;
        QString error;
        const auto text = _readTextFileSync(absolute, &error);
        // One unreadable file costs only itself: it is logged, with the message redacted, and the
        // walk goes on.
        if (!text) {
            log(SecretRedaction::redact(QStringLiteral("ProjectWorkspaceHelper.dartFilesFromDisk: ") + error));
            continue;
        }
        files.append(FileModel{FileModel::uidForPath(relative), projectId, relative, *text, QStringLiteral("dart"), now});
    }
    sortFileModelsByPath(files);
    return files;
}

// Layers three sources, the later one winning: the disk, the given files, then unsaved editor
// text. A path with "A" on disk, "B" in the list and "C" in the editor comes out as "C". The
// parameters are taken by value because a coroutine may outlive its caller's temporaries.
QCoro::Task<QList<FileModel>> ProjectWorkspaceHelper::runtimePreviewFiles(QList<FileModel> files, qint64 revision,
                                                                          EditedTextLookup editedText,
                                                                          std::optional<QString> root, QString projectId,
                                                                          QString typeId)
{
    // Without a root or a project there is nothing to read, and the given files go back unchanged,
    // without editor text applied.
    if (!root || projectId.isEmpty())
        co_return files;
    // Two statements: g++ 12 ends a task built in a conditional expression
    // before the await finishes.
    QList<FileModel> disk;
    if (ProjectType::fromId(typeId).isFlutter)
        disk = co_await ProjectDiskReadCache::dartFilesAsync(revision, projectId, *root);
    else
        disk = co_await ProjectDiskReadCache::textFilesAsync(revision, projectId, *root);
    QList<FileModel> merged = mergeFileModelsByPath(disk, files);
    if (!editedText)
        co_return merged;
    // Editor text only updates files already in the merged list. A path known to the editor alone
    // is not added.
    for (FileModel &file : merged) {
        const auto text = editedText(file.path);
        // Only text that differs sets a new time, so an untouched file keeps the one it had.
        if (text && *text != file.content) {
            file.content = *text;
            file.updatedAt = Clock::instance().now();
        }
    }
    co_return merged;
}

// Starts from the same set as the running preview, unsaved edits included, and then drops what the
// explorer's filter hides from the user.
QCoro::Task<QList<FileModel>> ProjectWorkspaceHelper::filesForExport(QList<FileModel> files, qint64 revision,
                                                                     EditedTextLookup editedText,
                                                                     std::optional<QString> root, QString projectId,
                                                                     QString typeId)
{
    // The task is named first and awaited in a statement of its own. The arguments can be moved
    // because none of them is used again.
    QCoro::Task<QList<FileModel>> preview = runtimePreviewFiles(std::move(files), revision, std::move(editedText),
                                                                std::move(root), std::move(projectId), std::move(typeId));
    const QList<FileModel> all = co_await std::move(preview);
    QList<FileModel> shown;
    for (const FileModel &file : all) {
        if (ProjectExplorerPathFilter::shouldExposeToUser(file.content, file.path))
            shown.append(file);
    }
    co_return shown;
}

// On a shared path the file from the second list wins, so callers pass the list with priority
// last.
QList<FileModel> ProjectWorkspaceHelper::mergeFileModelsByPath(const QList<FileModel> &first,
                                                               const QList<FileModel> &second)
{
    // With one side empty, the other is returned as it is, in its own order. The sorting by path
    // happens only in a real merge.
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    QMap<QString, FileModel> byPath;
    for (const FileModel &file : first)
        byPath.insert(file.path, file);
    // Inserting under an existing key replaces the value, which is what gives the second list
    // priority.
    for (const FileModel &file : second)
        byPath.insert(file.path, file);
    // QMap orders its keys by QString's operator<, plain code-unit order.
    return byPath.values();
}

} // namespace orvane
