/*
 * Lists a project folder for the explorer and puts the paths in a fixed order. The two
 * asynchronous calls hand the matching Sync function to a background worker; that function walks
 * the disk, keeps what ProjectExplorerPathFilter shows and sorts once at the end. explorerPaths
 * reads no disk itself: it takes a finished listing, filters it again and may fall back to the
 * files in memory.
 */
#include "app/toolchain/flutter_project_scaffold_helper.h"

#include "app/platform/background_isolate_helper.h"
#include "app/platform/project_disk_walk_helper.h"
#include "app/platform/project_explorer_path_filter.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace orvane {

namespace {

// Lower ranks come first. "lib/main.dart" is looked up as "lib" and gets 10; an unlisted
// "docs/a.md" gets 50, after the platform folders (20 to 25) and before pubspec.yaml (90).
// "app.iml" gets 96 and ends up last.
int explorerRootRank(const QString &path)
{
    static const QHash<QString, int> ranks{
        {QStringLiteral(".idea"), 5},          {QStringLiteral("lib"), 10},          {QStringLiteral("assets"), 11},
        {QStringLiteral("test"), 12},          {QStringLiteral("build"), 15},        {QStringLiteral(".dart_tool"), 16},
        {QStringLiteral("android"), 20},       {QStringLiteral("ios"), 21},          {QStringLiteral("web"), 22},
        {QStringLiteral("macos"), 23},         {QStringLiteral("linux"), 24},        {QStringLiteral("windows"), 25},
        {QStringLiteral("pubspec.yaml"), 90},  {QStringLiteral("pubspec.lock"), 91}, {QStringLiteral("analysis_options.yaml"), 92},
        {QStringLiteral("README.md"), 93},     {QStringLiteral(".gitignore"), 94},   {QStringLiteral(".metadata"), 95},
    };
    const QString first = path.section(QLatin1Char('/'), 0, 0);
    const auto it = ranks.constFind(first);
    if (it != ranks.cend())
        return *it;
    return first.endsWith(QLatin1String(".iml")) ? 96 : 50;
}

// Shown as an entry, never entered: its contents are many and not the user's.
bool isExplorerStubFolder(const QString &relative)
{
    // Git folders are matched by their last segment, so a nested "packages/a/.git" is a stub too.
    return ProjectDiskWalkHelper::shouldStubExplorerDirectory(relative) ||
           relative.section(QLatin1Char('/'), -1) == QLatin1String(".git");
}

} // namespace

void FlutterProjectScaffoldHelper::sortExplorerPaths(QStringList &paths)
{
    // Within a rank letter case is ignored: "lib/a.dart" comes before "lib/B.dart". Paths that
    // differ only in case compare as equal and keep their incoming order, thanks to the stable
    // sort.
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        const int ra = explorerRootRank(a);
        const int rb = explorerRootRank(b);
        if (ra != rb)
            return ra < rb;
        return a.toLower() < b.toLower();
    });
}

QStringList FlutterProjectScaffoldHelper::listDiskPathsSync(const QString &root)
{
    QStringList paths;
    ProjectDiskWalkHelper::forEachFile(
        [&paths](const QString &relative, const QFileInfo &) {
            if (ProjectExplorerPathFilter::shouldShow(relative))
                paths.append(relative);
        },
        root, [](const QString &relative) { return ProjectDiskWalkHelper::shouldSkipHeavyGeneratedDirectory(relative); });
    sortExplorerPaths(paths);
    return paths;
}

QStringList FlutterProjectScaffoldHelper::listExplorerDiskPathsSync(const QString &root)
{
    QStringList paths;
    ProjectDiskWalkHelper::forEachFile(
        [&paths](const QString &relative, const QFileInfo &) {
            if (ProjectExplorerPathFilter::shouldShow(relative))
                paths.append(relative);
        },
        root,
        [](const QString &relative) {
            // Covers hidden folders as well as stubs, so the folder callback below has to ask
            // shouldShow itself: a stub is listed, a hidden folder is not.
            return !ProjectExplorerPathFilter::shouldShow(relative) || isExplorerStubFolder(relative);
        },
        [&paths](const QString &relative, const QFileInfo &) {
            // The closing slash tells folders from files in the flat list, and is not doubled
            // where it is already there.
            if (ProjectExplorerPathFilter::shouldShow(relative))
                paths.append(relative.endsWith(QLatin1Char('/')) ? relative : relative + QLatin1Char('/'));
        });
    sortExplorerPaths(paths);
    return paths;
}

QStringList FlutterProjectScaffoldHelper::explorerPaths(const QStringList &memoryPaths, bool diskOnly,
                                                        const QStringList &diskPaths)
{
    auto visible = [](const QStringList &paths) {
        QStringList out;
        for (QString path : paths) {
            // Done before the filter and the sort, since the ranks split paths at "/":
            // "lib\main.dart" would otherwise rank 50 instead of 10.
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (!path.isEmpty() && ProjectExplorerPathFilter::shouldShow(path))
                out.append(path);
        }
        return out;
    };
    QStringList paths = visible(diskPaths);
    // Judged after filtering: a disk listing of nothing but hidden paths counts as empty and lets
    // the files in memory in. For a disk-only project the list then stays empty.
    if (paths.isEmpty() && !diskOnly)
        paths = visible(memoryPaths);
    sortExplorerPaths(paths);
    return paths;
}

QCoro::Task<QStringList> FlutterProjectScaffoldHelper::listDiskPaths(QString root)
{
    // root is taken by value, so it stays valid while the coroutine is suspended. folder is moved
    // into the worker call and must not be read after it.
    QString folder = QDir::fromNativeSeparators(root);
    QCoro::Task<QStringList> listing = BackgroundIsolateHelper::instance().run(
        &FlutterProjectScaffoldHelper::listDiskPathsSync, std::move(folder), BackgroundRunOptions{0, true});
    const QStringList paths = co_await std::move(listing);
    co_return paths;
}

QCoro::Task<QStringList> FlutterProjectScaffoldHelper::listExplorerDiskPaths(QString root)
{
    QString folder = QDir::fromNativeSeparators(root);
    QCoro::Task<QStringList> listing = BackgroundIsolateHelper::instance().run(
        &FlutterProjectScaffoldHelper::listExplorerDiskPathsSync, std::move(folder), BackgroundRunOptions{0, true});
    const QStringList paths = co_await std::move(listing);
    co_return paths;
}

} // namespace orvane
