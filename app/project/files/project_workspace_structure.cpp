// The path helpers and the structure operations of ProjectWorkspaceHelper:
// listing, renaming, copying and creating files and folders under a local or
// a cloud root.
#include "app/project/project_workspace_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/no_replace_rename.h"
#include "app/core/path_confinement.h"
#include "app/core/secret_redaction.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/cloud_file_routes.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace orvane {

namespace {

// Works on a copy, so the caller's string keeps its backslashes.
QString structurePosix(const QString &path)
{
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// File errors can quote paths and other details, so the text is redacted before it reaches the
// log.
void structureLog(const char *operation, const QString &error)
{
    log(SecretRedaction::redact(QStringLiteral("ProjectWorkspaceHelper.") + QLatin1String(operation) +
                                QStringLiteral(": ") + error));
}

// The refusals and failures of these operations, logged as their plain text.
std::runtime_error structureFailure(const QString &message)
{
    return std::runtime_error(message.toStdString());
}

QString structureOutsideError(const QString &path)
{
    return QStringLiteral("path outside the project: ") + path;
}

// A folder must never be copied or moved into itself: the copy would walk
// into the folder it is creating, and a move would cut the folder off.
bool structureNestsInto(const QString &from, const QString &to)
{
    // The added slash keeps siblings apart: from "lib/a", the target "lib/a/b" is refused, while
    // "lib/ab" is allowed. Both paths must already use "/" for the prefix test to hold.
    return to == from || to.startsWith(from + QLatin1Char('/'));
}

// Both paths must name places inside the project, and a folder must not go
// inside itself.
void structureRefusePair(const QString &source, const QString &destination, const char *what)
{
    if (!PathConfinement::isPlainRelative(source) || !PathConfinement::isPlainRelative(destination))
        throw structureFailure(structureOutsideError(source + QStringLiteral(" -> ") + destination));
    if (structureNestsInto(source, destination))
        throw structureFailure(QStringLiteral("cannot ") + QLatin1String(what) + QStringLiteral(" into itself: ") + source);
}

bool structureOccupied(const QString &absolutePath)
{
    const QFileInfo info(absolutePath);
    // QFileInfo::exists follows links and answers false for a link whose target is gone. The
    // second test makes such a link count as occupying its name.
    return info.exists() || info.isSymLink();
}

// Copies the bytes into a file that must not exist yet.
bool structureCopyFileExclusive(const QString &source, const QString &target, QString &error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString() + QStringLiteral(": ") + source;
        return false;
    }
    QFile out(target);
    // NewOnly makes the open itself fail when the target exists, so a file that appears after a
    // caller's own check is still not overwritten.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = out.errorString() + QStringLiteral(": ") + target;
        return false;
    }
    while (!in.atEnd()) {
        // Reads at most 65536 bytes at a time, so a large file is not held in memory whole.
        const QByteArray chunk = in.read(1 << 16);
        // An empty chunk alone does not mean failure, so the error state of the file decides.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            error = in.errorString() + QStringLiteral(": ") + source;
            return false;
        }
        // A short write, for example on a full disk, counts as a failure too.
        if (out.write(chunk) != chunk.size()) {
            error = out.errorString() + QStringLiteral(": ") + target;
            return false;
        }
    }
    return true;
}

// One level at a time; links are skipped, never followed.
bool structureCopyFolder(const QString &source, const QString &target, QString &error)
{
    // Succeeds as well when the folder already exists, so a caller that must not merge into an
    // existing folder has to check first.
    if (!QDir().mkpath(target)) {
        error = QStringLiteral("cannot create the folder ") + target;
        return false;
    }
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        const QString destination = target + QLatin1Char('/') + entry.fileName();
        // An entry that is neither a folder nor a regular file, such as a pipe, matches neither
        // branch and is left out of the copy.
        if (entry.isDir()) {
            // Checked for folders only, because creating an existing folder would succeed
            // silently. A file needs no such test, since the exclusive open refuses an existing
            // target.
            if (structureOccupied(destination)) {
                error = QStringLiteral("destination exists: ") + destination;
                return false;
            }
            // The first failure ends the whole copy and its message travels up through error. What
            // was copied before it stays in place.
            if (!structureCopyFolder(entry.absoluteFilePath(), destination, error))
                return false;
        } else if (entry.isFile()) {
            if (!structureCopyFileExclusive(entry.absoluteFilePath(), destination, error))
                return false;
        }
    }
    return true;
}

} // namespace

// An empty side adds no slash: "" and "a.dart" give "a.dart", and "lib" with an empty name gives
// "lib". Only the name is trimmed, as it may be typed text.
QString ProjectWorkspaceHelper::joinPath(const QString &folder, const QString &name)
{
    const QString f = structurePosix(folder);
    const QString n = structurePosix(name).trimmed();
    if (f.isEmpty())
        return n;
    if (n.isEmpty())
        return f;
    return f + QLatin1Char('/') + n;
}

// "lib/src/a.dart" gives "lib/src". A path without a slash lies in the top folder and gives the
// empty string.
QString ProjectWorkspaceHelper::parentFolderForPath(const QString &path)
{
    const QString p = structurePosix(path);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : p.left(slash);
}

// The empty path, which stands for the project root elsewhere, answers false here. So does a local
// path that localPath refuses.
bool ProjectWorkspaceHelper::projectRelativePathExists(const QString &root, const QString &path)
{
    const QString relative = structurePosix(path);
    if (relative.isEmpty())
        return false;
    if (CloudWorkspaceHelper::isVirtualRoot(root))
        return CloudWorkspaceFileCache::pathExists(relative);
    const auto target = localPath(root, relative, true);
    return target && structureOccupied(*target);
}

// Returns the plain joined path when it is free, else the first free copy name: "a.dart" becomes
// "a copy.dart", then "a copy 2.dart". The name is only probed, not reserved, so the operation
// that uses it still has to refuse an existing destination.
QString ProjectWorkspaceHelper::uniqueSiblingPath(const QString &name, const QString &folder, const QString &root)
{
    QString candidate = joinPath(folder, name);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not start an extension: ".env" becomes ".env copy". Only the last
    // dot counts, so "x.tar.gz" becomes "x.tar copy.gz".
    const QString base = dot >= 1 ? name.left(dot) : name;
    const QString extension = dot >= 1 ? name.mid(dot) : QString();
    for (int n = 1; projectRelativePathExists(root, candidate); ++n) {
        const QString copyName = n == 1 ? base + QStringLiteral(" copy") + extension
                                        : base + QStringLiteral(" copy ") + QString::number(n) + extension;
        candidate = joinPath(folder, copyName);
    }
    return candidate;
}

// Unlike the operations below, this one has no catch of its own: a path outside the project or an
// unreadable folder reaches the caller as an exception from the await.
QCoro::Task<QStringList> ProjectWorkspaceHelper::listFilePathsRecursive(QString root, QString path)
{
    const QString relative = structurePosix(path);
    if (CloudWorkspaceHelper::isVirtualRoot(root))
        co_return CloudWorkspaceFileCache::filesUnder(relative);
    const QString base = QDir::cleanPath(QDir(root).absolutePath());
    // An empty path lists the whole project.
    QString target = base;
    if (!relative.isEmpty()) {
        const auto confined = localPath(root, relative, true);
        if (!confined)
            throw structureFailure(structureOutsideError(relative));
        target = *confined;
    }
    const QFileInfo info(target);
    // Must come before the file and folder tests, because those follow the link and would describe
    // its target.
    if (info.isSymLink())
        co_return QStringList();
    if (info.isFile())
        co_return QStringList{relative};
    if (!info.isDir())
        co_return QStringList();
    // An unreadable folder would otherwise yield no entries and look like an empty one.
    if (!info.isReadable())
        throw structureFailure(QStringLiteral("cannot list ") + relative);
    QStringList paths;
    const QDir rootDir(base);
    QDirIterator it(target, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Paths are relative to the project root, not to the folder being listed.
        const QString file = rootDir.relativeFilePath(it.next());
        if (!file.isEmpty())
            paths.append(file);
    }
    // The iterator promises no order, so sorting makes the result repeatable.
    std::sort(paths.begin(), paths.end());
    co_return paths;
}

// Moves a file, folder or link without replacing anything. A thrown failure, from a refused path
// to a failed request, ends in the catch below as a log entry and false.
QCoro::Task<bool> ProjectWorkspaceHelper::renamePath(QString root, QString from, QString to)
{
    const QString source = structurePosix(from);
    const QString destination = structurePosix(to);
    try {
        structureRefusePair(source, destination, "move a path");
        if (CloudWorkspaceHelper::isVirtualRoot(root)) {
            const auto projectId = CloudWorkspaceHelper::projectIdFromRoot(root);
            if (!projectId)
                co_return false;
            if (CloudWorkspaceFileCache::pathExists(destination))
                throw structureFailure(QStringLiteral("destination exists: ") + destination);
            // The remote rename goes first. If it throws, the cache is not touched and still
            // describes the old names.
            co_await CloudFileRoutes::current().renamePath(*projectId, source, destination);
            CloudWorkspaceFileCache::renamePath(source, destination);
            co_return true;
        }
        const auto sourcePath = localPath(root, source, true);
        const auto destinationPath = localPath(root, destination, true);
        if (!sourcePath || !destinationPath)
            throw structureFailure(structureOutsideError(source + QStringLiteral(" -> ") + destination));
        const QFileInfo info(*sourcePath);
        // A link is accepted even when its target is gone, since the link itself is what gets
        // renamed. A missing source answers false without a log entry.
        if (!info.isFile() && !info.isDir() && !info.isSymLink())
            co_return false;
        QString error;
        // No separate test of the destination is made on the local side: refusing an occupied one
        // is left to the rename call.
        if (!renameNoReplace(*sourcePath, *destinationPath, &error))
            throw structureFailure(error);
        co_return true;
    } catch (...) {
        structureLog("renamePath", errorText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> ProjectWorkspaceHelper::copyPath(QString root, QString from, QString to)
{
    const QString source = structurePosix(from);
    const QString destination = structurePosix(to);
    // Copying onto itself is answered quietly. Without this line the pair check below would refuse
    // it too, but with a log entry.
    if (source == destination)
        co_return false;
    try {
        structureRefusePair(source, destination, "copy a folder");
        if (CloudWorkspaceHelper::isVirtualRoot(root)) {
            const auto projectId = CloudWorkspaceHelper::projectIdFromRoot(root);
            if (!projectId)
                co_return false;
            if (CloudWorkspaceFileCache::pathExists(destination))
                throw structureFailure(QStringLiteral("destination exists: ") + destination);
            const QStringList files = CloudWorkspaceFileCache::filesUnder(source);
            // A folder without files has nothing for the loop below to write, so it is created as
            // a folder of its own.
            if (files.isEmpty() && CloudWorkspaceFileCache::directoryExists(source)) {
                co_await CloudFileRoutes::current().mkdir(*projectId, destination);
                CloudWorkspaceFileCache::putDirectory(destination, *projectId);
                co_return true;
            }
            for (const QString &file : files) {
                QString target = destination;
                // For a single file the listed path equals the source and the destination is used
                // as it stands. Below a folder the rest of the path is carried over: copying
                // "lib/a" to "lib/b", the file "lib/a/x/c.dart" loses its first 5 characters and
                // lands at "lib/b/x/c.dart".
                if (file != source)
                    target += file.mid(source.size());
                const QString text = CloudWorkspaceFileCache::content(file).value_or(QString());
                const bool written = co_await writeFile(text, root, target, true, true);
                // The files are written one after another, and the first failed write ends the
                // copy.
                if (!written)
                    co_return false;
            }
            // No files and no known folder means the source does not exist, which must not be
            // reported as a success.
            co_return !files.isEmpty();
        }
        const auto sourcePath = localPath(root, source);
        const auto destinationPath = localPath(root, destination, true);
        if (!sourcePath || !destinationPath)
            throw structureFailure(structureOutsideError(source + QStringLiteral(" -> ") + destination));
        const QFileInfo info(*sourcePath);
        if (!info.isFile() && !info.isDir())
            co_return false;
        // Essential for folders: structureCopyFolder accepts an existing target, so without this
        // test the source would be merged into it.
        if (structureOccupied(*destinationPath))
            throw structureFailure(QStringLiteral("destination exists: ") + destination);
        QString error;
        if (info.isFile()) {
            // Opening a file for writing does not create its parent folders. The folder branch
            // needs no such step, as it creates its whole target path.
            if (!QDir().mkpath(QFileInfo(*destinationPath).absolutePath()))
                throw structureFailure(QStringLiteral("cannot create the folder of ") + destination);
            if (!structureCopyFileExclusive(*sourcePath, *destinationPath, error))
                throw structureFailure(error);
        } else if (!structureCopyFolder(*sourcePath, *destinationPath, error)) {
            throw structureFailure(error);
        }
        co_return true;
    } catch (...) {
        structureLog("copyPath", errorText(std::current_exception()));
    }
    co_return false;
}

// Missing parent folders are created along the way on a local root, and a folder that already
// exists there counts as success.
QCoro::Task<bool> ProjectWorkspaceHelper::createDirectory(QString root, QString path)
{
    const QString relative = structurePosix(path);
    try {
        if (!PathConfinement::isPlainRelative(relative))
            throw structureFailure(structureOutsideError(relative));
        if (CloudWorkspaceHelper::isVirtualRoot(root)) {
            const auto projectId = CloudWorkspaceHelper::projectIdFromRoot(root);
            if (!projectId)
                co_return false;
            co_await CloudFileRoutes::current().mkdir(*projectId, relative);
            // Recorded only after the remote call has returned, so a failed request leaves no
            // folder in the cache that the server does not have.
            CloudWorkspaceFileCache::putDirectory(relative, *projectId);
            co_return true;
        }
        const auto target = localPath(root, relative);
        if (!target)
            throw structureFailure(structureOutsideError(relative));
        // The local path comes from localPath, so the folder is made at the confined location
        // rather than at the raw joined string.
        if (!QDir().mkpath(*target))
            throw structureFailure(QStringLiteral("cannot create the folder ") + relative);
        co_return true;
    } catch (...) {
        structureLog("createDirectory", errorText(std::current_exception()));
    }
    co_return false;
}

// Writes the given text, which need not be empty, into a new file. Unlike the other operations it
// has no catch, so what writeFile throws reaches the caller.
QCoro::Task<bool> ProjectWorkspaceHelper::createEmptyFile(QString root, QString path, QString text)
{
    const QString relative = structurePosix(path);
    // The cloud write checks no path of its own: a typed name is confined here.
    if (!PathConfinement::isPlainRelative(relative)) {
        structureLog("createEmptyFile", structureOutsideError(relative));
        co_return false;
    }
    // An existing file is left untouched and answered with false, without a log entry.
    if (projectRelativeFileExists(root, relative))
        co_return false;
    co_return co_await writeFile(std::move(text), std::move(root), relative, true, true);
}

} // namespace orvane
