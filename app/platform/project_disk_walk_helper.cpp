/*
 * Walks a local project folder and tells from folder names alone which paths count as generated.
 * The walk keeps its own stack of folders still to visit and hands each entry to the caller's
 * callbacks with a path relative to the root. It applies no name list itself: a generated folder
 * is left out only when the caller's skip test says so.
 */
#include "app/platform/project_disk_walk_helper.h"

#include <QDir>
#include <QStringList>

namespace orvane {

namespace {

// The text after the last slash, or the whole path when there is none, as -1 + 1 starts at 0.
// "app/build" gives "build", but "app/build/" gives an empty name that matches no list, so callers
// pass folders without a trailing slash.
QString lastSegment(const QString &path)
{
    const QString p = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

const QStringList &heavyFolderNames()
{
    static const QStringList names{"node_modules", ".dart_tool", "build",  ".git",     ".orvane", ".next",
                                   ".turbo",       ".vercel",    "blobs",  "coverage", ".pub",    "dist",
                                   "out",          ".idea",      ".gradle", "flutter_scene_generated"};
    return names;
}

} // namespace

void ProjectDiskWalkHelper::forEachFile(const FileCallback &onFile, const QString &root, const FolderTest &skipDirectory,
                                        const FileCallback &onDirectory)
{
    const QFileInfo rootInfo(root);
    if (!rootInfo.isDir())
        return;
    const QDir base(rootInfo.absoluteFilePath());
    QStringList stack{base.absolutePath()};
    while (!stack.isEmpty()) {
        // Taking from the end makes the walk depth-first. Sub-folders are pushed in name order and
        // so entered in reverse, after all files of the current folder were reported.
        const QDir folder(stack.takeLast());
        if (!folder.isReadable())
            continue;
        const QFileInfoList entries =
            folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString relative = base.relativeFilePath(entry.absoluteFilePath());
            if (relative.isEmpty() || relative.startsWith(QLatin1String("../")) || relative == QLatin1String(".."))
                continue;
            // A link is neither entered nor reported as a folder: what it
            // points to may lie outside the project.
            if (entry.isDir() && !entry.isSymLink()) {
                if (onDirectory)
                    onDirectory(relative, entry);
                if (!skipDirectory || !skipDirectory(relative))
                    stack.append(entry.absoluteFilePath());
            } else if (!entry.isDir()) {
                // A link to a file arrives here, while a link to a folder matches neither branch.
                // onFile is called untested, so it must be set.
                onFile(relative, entry);
            }
        }
    }
}

bool ProjectDiskWalkHelper::shouldSkipHeavyGeneratedDirectory(const QString &path)
{
    return heavyFolderNames().contains(lastSegment(path));
}

// Whole segments are compared, case-sensitively: "lib/build/x.dart" matches through "build",
// "lib/builder/x.dart" does not.
bool ProjectDiskWalkHelper::isHeavyGeneratedPath(const QString &path)
{
    const QStringList segments = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (heavyFolderNames().contains(segment))
            return true;
    }
    return false;
}

bool ProjectDiskWalkHelper::shouldStubExplorerDirectory(const QString &path)
{
    static const QStringList stubs{"node_modules", ".next", ".turbo", ".vercel", "blobs",
                                   ".gradle",      "coverage", ".pub", "dist",   "out"};
    return stubs.contains(lastSegment(path));
}

} // namespace orvane
