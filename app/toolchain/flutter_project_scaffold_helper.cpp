#include "app/toolchain/flutter_project_scaffold_helper.h"

#include "app/platform/background_isolate_helper.h"
#include "app/platform/project_disk_walk_helper.h"
#include "app/platform/project_explorer_path_filter.h"

#include <algorithm>

namespace orvane {

namespace {

int rootFolderRank(const QString &path)
{
    static const QStringList order{"lib", "test", "assets", "web", "src", "app", "pages", "components", "public",
                                   "functions", "android", "ios", "macos", "linux", "windows"};
    const QString first = path.section(QLatin1Char('/'), 0, 0);
    const qsizetype at = path.contains(QLatin1Char('/')) ? order.indexOf(first) : -1;
    return at < 0 ? int(order.size()) : int(at);
}

bool isHiddenSegmentPath(const QString &path)
{
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(segments.cbegin(), segments.cend(), [](const QString &s) {
        return s.startsWith(QLatin1Char('.')) && s != QLatin1String(".orvane");
    });
}

} // namespace

void FlutterProjectScaffoldHelper::sortPaths(QStringList &paths)
{
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        const int ra = rootFolderRank(a);
        const int rb = rootFolderRank(b);
        if (ra != rb)
            return ra < rb;
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

QStringList FlutterProjectScaffoldHelper::collectDiskPaths(const QString &root)
{
    QStringList paths;
    ProjectDiskWalkHelper::forEachFile(
        [&paths](const QString &relative, const QFileInfo &) {
            if (ProjectExplorerPathFilter::shouldShow(relative))
                paths.append(relative);
        },
        root, [](const QString &relative) { return ProjectDiskWalkHelper::shouldSkipHeavyGeneratedDirectory(relative); });
    sortPaths(paths);
    return paths;
}

QStringList FlutterProjectScaffoldHelper::collectExplorerDiskPaths(const QString &root)
{
    QStringList paths;
    ProjectDiskWalkHelper::forEachFile(
        [&paths](const QString &relative, const QFileInfo &) {
            if (ProjectExplorerPathFilter::shouldShow(relative))
                paths.append(relative);
        },
        root,
        [](const QString &relative) {
            return isHiddenSegmentPath(relative) || ProjectDiskWalkHelper::shouldSkipHeavyGeneratedDirectory(relative) ||
                   ProjectDiskWalkHelper::shouldStubExplorerDirectory(relative);
        },
        [&paths](const QString &relative, const QFileInfo &) {
            // Stub folders show unexpanded; other heavy and hidden folders
            // do not show at all.
            const bool stub = ProjectDiskWalkHelper::shouldStubExplorerDirectory(relative);
            if (!stub && (isHiddenSegmentPath(relative) || ProjectDiskWalkHelper::isHeavyGeneratedPath(relative)))
                return;
            if (ProjectExplorerPathFilter::shouldShow(relative))
                paths.append(relative + QLatin1Char('/'));
        });
    sortPaths(paths);
    return paths;
}

QCoro::Task<QStringList> FlutterProjectScaffoldHelper::listDiskPaths(QString root)
{
    co_return co_await BackgroundIsolateHelper::instance().run(&FlutterProjectScaffoldHelper::collectDiskPaths, root,
                                                               BackgroundRunOptions{0, true});
}

QCoro::Task<QStringList> FlutterProjectScaffoldHelper::listExplorerDiskPaths(QString root)
{
    co_return co_await BackgroundIsolateHelper::instance().run(&FlutterProjectScaffoldHelper::collectExplorerDiskPaths,
                                                               root, BackgroundRunOptions{0, true});
}

} // namespace orvane
