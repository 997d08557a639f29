/*
 * Finds the two local roots for projects, maps a project id to its folder under the managed root,
 * and moves or deletes such folders. Paths are first compared as text, after
 * normalizeDirectoryPath, and the file system is asked afterwards. Resolving a project may rename
 * its old folder, so a lookup here can change the disk. Every deletion first passes
 * isDeletableManagedFolder, which accepts only direct children of the managed root. The roots and
 * the replaceable remove function are shared by the whole process.
 */
#include "app/project/project_export_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/log.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/toolchain/preview_lifecycle_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace orvane {

namespace {

// Returned by reference so that one place holds the value for reading, filling and resetting.
std::optional<QString> &cachedManagedRoot()
{
    static std::optional<QString> root;
    return root;
}

std::optional<QString> &cachedDocumentsRoot()
{
    static std::optional<QString> root;
    return root;
}

ProjectExportHelper::RemoveFolder &installedRemove()
{
    static ProjectExportHelper::RemoveFolder remove;
    return remove;
}

QCoro::Task<bool> removeFolder(QString folder)
{
    // A copy taken before the job starts, so a later setRemoveFolder does not affect a removal
    // already under way.
    const ProjectExportHelper::RemoveFolder remove = installedRemove();
    if (!remove) {
        const bool removed = co_await FileJobs::removeTree(folder);
        co_return removed;
    }
    // The folder and the function are captured by value because the work runs on another thread.
    QCoro::Task<bool> removal = FileJobs::run([remove, folder] { return remove(folder); });
    const bool removed = co_await std::move(removal);
    co_return removed;
}

bool strictlyInside(const QString &path, const QString &root)
{
    const QString p = ProjectExportHelper::normalizeDirectoryPath(path);
    const QString r = ProjectExportHelper::normalizeDirectoryPath(root);
    // The added "/" keeps siblings out: with root "/d/projects", "/d/projects2/a" does not match
    // and "/d/projects/a" does. The root itself is not inside. This compares text only and does
    // not resolve "..", which is why callers also use hasDotSegment.
    return p.startsWith(r + QLatin1Char('/')) && p.size() > r.size() + 1;
}

bool hasDotSegment(const QString &path)
{
    // Whole segments are compared, so a folder named "a..b" is fine while "a/../b" is found.
    const QStringList segments = ProjectExportHelper::normalizeDirectoryPath(path).split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return true;
    }
    return false;
}

bool folderExists(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for one whose target is gone; the second test still sees
    // that link.
    return info.exists() || info.isSymLink();
}

} // namespace

QString ProjectExportHelper::normalizeDirectoryPath(const QString &path)
{
    QString p = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The length test keeps the root "/" from becoming an empty path.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QCoro::Task<QString> ProjectExportHelper::managedProjectsRoot()
{
    if (cachedManagedRoot())
        co_return QString(*cachedManagedRoot()); // a copy: co_return moves from an lvalue
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without this stop the root would become "/projects" at the top of the file system.
    if (data.trimmed().isEmpty())
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("no application data folder"));
    const QString root = data + QStringLiteral("/projects");
    QDir().mkpath(root);
    log(QStringLiteral("ProjectExportHelper: using managed projects root ") + root);
    // Later calls return this value without looking at the disk until clearCachedRoots is called.
    cachedManagedRoot() = root;
    co_return QString(root);
}

QCoro::Task<QString> ProjectExportHelper::documentsExportRoot()
{
    if (cachedDocumentsRoot())
        co_return QString(*cachedDocumentsRoot());
    QStringList candidates;
    const auto add = [&candidates](const QString &base) {
        if (base.trimmed().isEmpty())
            return;
        const QString candidate = normalizeDirectoryPath(base) + QStringLiteral("/OrvaneRezerer");
        // The system's documents folder is often the one under HOME as well; it is then tried only
        // once.
        if (!candidates.contains(candidate))
            candidates.append(candidate);
    };
    add(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const QString home = qEnvironmentVariable("HOME");
    if (!home.trimmed().isEmpty())
        add(home + QStringLiteral("/Documents"));
    for (const QString &candidate : std::as_const(candidates)) {
        // Tests by really writing, and the first folder that passes is remembered. A failure is
        // not remembered, so the next call tries all candidates again.
        if (_canWriteToDirectory(candidate)) {
            log(QStringLiteral("ProjectExportHelper: using documents export root ") + candidate);
            cachedDocumentsRoot() = candidate;
            co_return QString(candidate);
        }
    }
    throw OrvaneError(OrvaneError::Kind::State, documentsRootError);
}

void ProjectExportHelper::clearCachedRoots()
{
    cachedManagedRoot().reset();
    cachedDocumentsRoot().reset();
}

bool ProjectExportHelper::_canWriteToDirectory(const QString &folder)
{
    // The clock value in the name keeps the probe apart from files already in the folder.
    const QString probe = folder + QStringLiteral("/.orvane_write_probe_") +
                          QString::number(Clock::instance().nowMs() * 1000);
    bool passed = false;
    QString error;
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create the folder");
    } else {
        QFile out(probe);
        // The flush brings out errors that buffered writing would hide until later, such as a full
        // disk.
        if (!out.open(QIODevice::WriteOnly) || out.write("ok") != 2 || !out.flush()) {
            error = out.errorString();
        } else {
            out.close();
            QFile in(probe);
            // A probe that has vanished right after writing fails the test without an error text,
            // so nothing is logged for it.
            if (!in.exists())
                passed = false;
            else if (!in.open(QIODevice::ReadOnly))
                error = in.errorString();
            else
                passed = in.readAll() == "ok";
        }
    }
    if (!error.isEmpty())
        log(QStringLiteral("ProjectExportHelper: cannot write to ") + folder + QStringLiteral(" — ") + error);
    // Runs on failure as well, so a partly written probe does not stay in the user's folder.
    if (QFileInfo::exists(probe))
        QFile::remove(probe);
    return passed && error.isEmpty();
}

QString ProjectExportHelper::managedProjectDirectoryName(const QString &projectId)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        return QStringLiteral("project");
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_-]+"));
    // The result holds no "/" or ".", so it is always a single path segment and never "..". For
    // example "/x y/" becomes "_x_y_" and then "x_y", while "///" becomes "_", then nothing, and
    // ends as "project".
    QString name = QString(id).replace(others, QStringLiteral("_"));
    if (name.startsWith(QLatin1Char('_')))
        name.remove(0, 1);
    if (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("project") : name;
}

QCoro::Task<QString> ProjectExportHelper::computeProjectPath(QString projectId)
{
    const QString root = co_await managedProjectsRoot();
    // Only builds the path; the folder need not exist.
    co_return root + QLatin1Char('/') + managedProjectDirectoryName(projectId);
}

std::optional<QString> ProjectExportHelper::managedFolderSegmentUnderRoot(const QString &path, const QString &root)
{
    const QString p = normalizeDirectoryPath(path);
    const QString r = normalizeDirectoryPath(root);
    if (!strictlyInside(p, r))
        return std::nullopt;
    // With root "/d/projects" and path "/d/projects/old/app/lib", the rest is "old/app/lib" and
    // the segment is "old". A doubled slash after the root gives an empty segment, which is
    // refused below.
    const QString segment = p.mid(r.size() + 1).section(QLatin1Char('/'), 0, 0);
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
        return std::nullopt;
    return segment;
}

QCoro::Task<std::optional<QString>> ProjectExportHelper::migrateManagedProjectToUidFolder(
    std::optional<QString> recordedPath, QString projectId)
{
    const QString root = co_await managedProjectsRoot();
    const QString targetName = managedProjectDirectoryName(projectId);
    const QString target = normalizeDirectoryPath(root + QLatin1Char('/') + targetName);
    // A folder under the current name wins, and the recorded path is then not looked at, so
    // nothing is moved over it.
    if (QFileInfo(target).isDir())
        co_return target;
    const QString recorded = recordedPath.value_or(QString()).trimmed();
    if (recorded.isEmpty() || hasDotSegment(recorded))
        co_return std::nullopt;
    const auto segment = managedFolderSegmentUnderRoot(recorded, root);
    // A recorded path outside the managed root has no segment, so folders elsewhere are never
    // moved. An equal name means the folder is simply missing.
    if (!segment || *segment == targetName)
        co_return std::nullopt;
    const QString old = normalizeDirectoryPath(root + QLatin1Char('/') + *segment);
    const QFileInfo oldInfo(old);
    // A link is left in place, because moving it would make a folder from elsewhere pass as the
    // managed one.
    if (!oldInfo.isDir() || oldInfo.isSymLink())
        co_return std::nullopt;
    // On refusal the old folder stays where it was, and resolveManagedProjectPath can still find
    // it through the recorded path.
    if (!QDir().rename(old, target)) {
        log(QStringLiteral("ProjectExportHelper.migrateManagedProjectToUidFolder: ") + old + QStringLiteral(" -> ") +
            target + QStringLiteral(" failed — rename refused"));
        co_return std::nullopt;
    }
    log(QStringLiteral("ProjectExportHelper: migrated managed project ") + old + QStringLiteral(" -> ") + target);
    co_return target;
}

QCoro::Task<std::optional<QString>> ProjectExportHelper::resolveManagedProjectPath(std::optional<QString> recordedPath,
                                                                                  QString projectId)
{
    const QString root = co_await managedProjectsRoot();
    QStringList candidates;
    // Runs before the other candidates are tested, since the recorded path may name the folder
    // that is moved here and no longer exists afterwards.
    const std::optional<QString> migrated = co_await migrateManagedProjectToUidFolder(recordedPath, projectId);
    if (migrated)
        candidates.append(*migrated);
    const QString recorded = recordedPath.value_or(QString()).trimmed();
    if (!recorded.isEmpty())
        candidates.append(normalizeDirectoryPath(recorded));
    candidates.append(normalizeDirectoryPath(co_await computeProjectPath(projectId)));
    for (const QString &candidate : std::as_const(candidates)) {
        // The recorded path can point anywhere; only places below the managed root are accepted as
        // a managed copy.
        if (!strictlyInside(candidate, root) || hasDotSegment(candidate))
            continue;
        // The project root reported for the candidate is preferred; the candidate folder itself is
        // the fallback.
        if (const auto project = ProjectDiskSyncHelper::resolveSupportedProjectRoot(candidate);
            project && QFileInfo(*project).isDir())
            co_return *project;
        if (QFileInfo(candidate).isDir())
            co_return candidate;
    }
    co_return std::nullopt;
}

bool ProjectExportHelper::isDeletableManagedFolder(const QString &candidate, const QString &managedRoot)
{
    const QString c = normalizeDirectoryPath(candidate);
    const QString root = normalizeDirectoryPath(managedRoot);
    // Without a real managed root nothing is a managed folder: an empty or
    // top-level root would make every top-level folder look like one.
    if (!QDir::isAbsolutePath(root) || root.count(QLatin1Char('/')) < 2 || !QFileInfo(root).isDir())
        return false;
    // These are decided on the text alone, before the file system is asked about the candidate.
    if (c.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(c) || hasDotSegment(c))
        return false;
    // Direct children only: under "/d/projects", "/d/projects/a" passes and "/d/projects/a/lib"
    // does not.
    if (!strictlyInside(c, root) || c.mid(root.size() + 1).contains(QLatin1Char('/')))
        return false;
    const QFileInfo info(c);
    if (info.isSymLink())
        return false;
    // A missing folder is accepted, since deleting it is a no-op that the callers handle.
    if (!info.exists())
        return true;
    // The managed root itself may be reached through a link; what counts is
    // that the folder is really the root's own child.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // If "/d/projects" is a link to "/v/projects", the child resolves to "/v/projects/a", which
    // equals the resolved root plus "/a". A child that really lies elsewhere does not match. An
    // unresolvable root gives an empty text and is refused.
    return !canonicalRoot.isEmpty() && info.canonicalFilePath() == canonicalRoot + QLatin1Char('/') + info.fileName();
}

QCoro::Task<bool> ProjectExportHelper::_deleteManagedDirectory(QString path)
{
    if (!folderExists(path))
        co_return true;
    // Three attempts need two waits: 180 ms after the first failure and 360 ms after the second.
    // The break on the last attempt keeps the index inside this array.
    static constexpr qint64 retryWaitsMs[] = {180, 360};
    for (int attempt = 0; attempt < 3; ++attempt) {
        const bool removed = co_await removeFolder(path);
        if (removed) {
            log(QStringLiteral("ProjectExportHelper: deleted local project at ") + path);
            // The answer comes from the disk, not from the remover's word, so a folder that is
            // still there counts as not deleted.
            co_return !folderExists(path);
        }
        if (attempt == 2)
            break;
        // A running preview can keep using the folder, so builds are stopped again before each new
        // attempt.
        co_await PreviewLifecycleHelper::stopAllPreviewBuilds();
        co_await Clock::delay(retryWaitsMs[attempt]);
    }
    log(QStringLiteral("ProjectExportHelper.deleteManagedLocalProject(") + path +
        QStringLiteral("): the folder could not be removed"));
    // The folder may have disappeared in the meantime, which still counts as success.
    co_return !folderExists(path);
}

QCoro::Task<std::optional<QString>> ProjectExportHelper::deleteManagedLocalProject(std::optional<QString> recordedPath,
                                                                                  QString projectId)
{
    // Comes first so that no preview build is working in the folder while it is looked up,
    // possibly renamed, and removed.
    co_await PreviewLifecycleHelper::stopAllPreviewBuilds();
    const QString root = co_await managedProjectsRoot();

    QStringList candidates;
    const auto add = [&candidates](const QString &path) {
        // Normal form first, so that two spellings of one path are not deleted twice.
        const QString normal = normalizeDirectoryPath(path);
        if (!normal.isEmpty() && !candidates.contains(normal))
            candidates.append(normal);
    };
    // May rename an old folder to the current name; the paths added below cover both names.
    const std::optional<QString> resolved = co_await resolveManagedProjectPath(recordedPath, projectId);
    if (resolved)
        add(*resolved);
    add(co_await computeProjectPath(projectId));
    const QString recorded = recordedPath.value_or(QString()).trimmed();
    if (!recorded.isEmpty()) {
        add(recorded);
        if (!hasDotSegment(recorded)) {
            // A recorded path deeper in the tree, such as "/d/projects/old/app", is refused by the
            // check below as no direct child. Its top folder "/d/projects/old" is added so that
            // the whole project goes.
            if (const auto segment = managedFolderSegmentUnderRoot(recorded, root))
                add(root + QLatin1Char('/') + *segment);
        }
    }

    bool failed = false;
    for (const QString &candidate : std::as_const(candidates)) {
        // A refused candidate is skipped and does not count as a failure.
        if (!isDeletableManagedFolder(candidate, root))
            continue;
        const bool existed = folderExists(candidate);
        const bool gone = co_await _deleteManagedDirectory(candidate);
        // One failure is remembered but does not keep the remaining candidates from being tried.
        if (existed && !gone)
            failed = true;
    }
    co_return failed ? std::optional<QString>(deleteWarning) : std::nullopt;
}

QCoro::Task<void> ProjectExportHelper::deleteManagedWorkspaceFolder(QString projectId)
{
    const QString root = co_await managedProjectsRoot();
    const QString candidate = normalizeDirectoryPath(root + QLatin1Char('/') + managedProjectDirectoryName(projectId));
    // The explicit existence test is needed because a missing folder passes the first check, and a
    // removal would then be logged for nothing.
    if (!isDeletableManagedFolder(candidate, root) || !folderExists(candidate))
        co_return;
    // A single attempt without stopping previews; a failure reaches only the log, not the caller.
    const bool removed = co_await removeFolder(candidate);
    if (removed)
        log(QStringLiteral("ProjectExportHelper: deleted managed workspace at ") + candidate);
    else
        log(QStringLiteral("ProjectExportHelper.deleteManagedWorkspaceFolder(") + candidate +
            QStringLiteral("): the folder could not be removed"));
}

ProjectExportHelper::RemoveFolder ProjectExportHelper::setRemoveFolder(RemoveFolder remove)
{
    // Handing back the previous function lets a caller restore it later. Installing an empty one
    // brings back the built-in removal.
    RemoveFolder previous = installedRemove();
    installedRemove() = std::move(remove);
    return previous;
}

} // namespace orvane
