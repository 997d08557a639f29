/*
 * Decides from path text which files of a project are synced or walked, and from a few disk
 * lookups which folder counts as a project. shouldIgnorePath is the core rule, with
 * isSecretOrPlatformCache as one of its steps; shouldIncludeInCloudSync and
 * shouldSkipWalkDirectory build on it, and userVisiblePendingPaths filters through the former. The
 * path rules expect paths relative to the project root, since many of them match only at the start
 * of the text.
 */
#include "app/platform/project_disk_sync_helper.h"

#include "app/core/log.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_disk_walk_helper.h"
#include "app/platform/skill_path_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace orvane {

namespace {

bool startsWithAny(const QString &text, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes) {
        if (text.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

bool equalsAny(const QString &text, std::initializer_list<const char *> values)
{
    for (const char *value : values) {
        if (text == QLatin1String(value))
            return true;
    }
    return false;
}

// A folder of that name does not count; a symbolic link is judged by its target.
bool hasFile(const QString &folder, const char *name)
{
    return QFileInfo(QDir(folder).filePath(QLatin1String(name))).isFile();
}

bool hasFolder(const QString &folder, const char *name)
{
    return QFileInfo(QDir(folder).filePath(QLatin1String(name))).isDir();
}

} // namespace

QString ProjectDiskSyncHelper::normalizePath(const QString &path)
{
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool ProjectDiskSyncHelper::isSecretOrPlatformCache(const QString &path)
{
    // A path already in lower case is lowered without a copy; the name and
    // the folder parts are then compared where they stand.
    const QString lower = normalizePath(path).toLower();
    // Without a slash lastIndexOf gives -1, so the name starts at 0 and is the whole path.
    const QStringView name = QStringView(lower).mid(lower.lastIndexOf(QLatin1Char('/')) + 1);
    const auto nameIs = [&name](const char *value) { return name == QLatin1String(value); };
    if (nameIs("key.properties") || nameIs("local.properties") || nameIs(".env"))
        return true;
    // ".env.local" is held back, while the three template names pass.
    if (name.startsWith(QLatin1String(".env.")) && !nameIs(".env.example") && !nameIs(".env.sample")
        && !nameIs(".env.template"))
        return true;
    if (name.endsWith(QLatin1String(".jks")) || name.endsWith(QLatin1String(".keystore"))
        || name.endsWith(QLatin1String(".p12")) || name.endsWith(QLatin1String(".pem")))
        return true;
    if (name.startsWith(QLatin1String("generatedpluginregistrant.")))
        return true;
    // Each folder part starts at a slash, so only the slashes are tried.
    for (qsizetype at = lower.indexOf(QLatin1Char('/')); at >= 0; at = lower.indexOf(QLatin1Char('/'), at + 1)) {
        // The text is lowered already, so "macos/Pods/a.txt" matches "/pods/" at its first slash,
        // index 5.
        const QStringView rest = QStringView(lower).mid(at);
        for (const char *part : {"/pods/", "/ephemeral/", "/xcuserdata/", "/captures/"}) {
            if (rest.startsWith(QLatin1String(part)))
                return true;
        }
    }
    return lower.startsWith(QLatin1String("ios/pods/"));
}

bool ProjectDiskSyncHelper::shouldIgnorePath(const QString &path)
{
    const QString p = normalizePath(path);
    if (SkillPathRules::isOrvaneLeakPath(p))
        return true;
    if (equalsAny(p, {".metadata", ".flutter-plugins", ".flutter-plugins-dependencies", "jsconfig.json",
                      "build/orvane_preview_main.dart"}))
        return true;
    // Every folder part ends at a slash: each is judged there, without a
    // list of the parts.
    for (qsizetype start = 0, slash = p.indexOf(QLatin1Char('/')); slash >= 0;
         start = slash + 1, slash = p.indexOf(QLatin1Char('/'), start)) {
        // In "lib/.cache/a.txt" the parts judged are "lib" and then ".cache", which ends the
        // search. The file name after the last slash is not judged here, so a name such as
        // ".gitignore" gets past this loop. "." and ".." start with a dot too, so "./lib/a.dart"
        // is ignored.
        const QStringView segment = QStringView(p).mid(start, slash - start);
        if (segment.startsWith(QLatin1Char('.')) && segment != QLatin1String(".cursor")
            && segment != QLatin1String(".github") && segment != QLatin1String(".vscode"))
            return true;
    }
    if (p.startsWith(QLatin1String("build/")) || p.contains(QLatin1String("/build/")))
        return true;
    if (startsWithAny(p, {".orvane/", "blobs/", ".next/", ".turbo/", ".vercel/", ".dart_tool/"}) ||
        equalsAny(p, {".next", ".turbo", ".vercel"}))
        return true;
    if (isSecretOrPlatformCache(p))
        return true;
    if (p.startsWith(QLatin1String(".idea/")) || p.endsWith(QLatin1String(".iml")) ||
        p.endsWith(QLatin1String(".lock")) || p.endsWith(QLatin1String(".tsbuildinfo")))
        return true;
    // node_modules counts at every depth, but coverage, .pub, dist and out only at the project
    // root.
    if (p.startsWith(QLatin1String(".git/")) || p == QLatin1String(".git") ||
        p.startsWith(QLatin1String("node_modules/")) || p.contains(QLatin1String("/node_modules/")) ||
        startsWithAny(p, {"coverage/", ".pub/", "dist/", "out/"}))
        return true;
    return p == QLatin1String("flutter_scene_generated") || p.startsWith(QLatin1String("flutter_scene_generated/"));
}

bool ProjectDiskSyncHelper::shouldIncludeInCloudSync(const QString &path)
{
    const QString p = normalizePath(path);
    // The marker is tested on the whole path, so it counts only as a prefix.
    if (p.startsWith(QLatin1String("@external:")) || shouldIgnorePath(p))
        return false;
    // Media, binary assets and editable text together cover every file name,
    // so what is left is every path that names a file.
    return !p.isEmpty() && !p.endsWith(QLatin1Char('/'));
}

bool ProjectDiskSyncHelper::shouldSkipWalkDirectory(const QString &path)
{
    const QString p = normalizePath(path);
    // The empty path is the root of the walk; skipping it would leave nothing to visit.
    if (p.isEmpty())
        return false;
    if (ProjectDiskWalkHelper::shouldSkipHeavyGeneratedDirectory(p))
        return true;
    const QString last = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    // Only the last part is compared, so "packages/a/android" is skipped as well as "android". The
    // root-only test for "web" below lets a deeper folder of that name through.
    if (equalsAny(last, {"android", "ios", "macos", "linux", "windows"}))
        return true;
    if (p == QLatin1String("web"))
        return true;
    // Many rules match a folder only by its closing slash: "build" alone fits none of the build
    // rules, "build/" does. The bare form is still needed for exact names such as ".next".
    return shouldIgnorePath(p) || shouldIgnorePath(p + QLatin1Char('/'));
}

bool ProjectDiskSyncHelper::isFlutterProjectRoot(const QString &folder)
{
    if (CloudWorkspaceHelper::isVirtualRoot(folder))
        return false;
    return hasFile(folder, "pubspec.yaml");
}

bool ProjectDiskSyncHelper::isWebProjectRoot(const QString &folder)
{
    // Flutter goes first: a folder with both pubspec.yaml and index.html is a Flutter project, not
    // a web one.
    if (CloudWorkspaceHelper::isVirtualRoot(folder) || isFlutterProjectRoot(folder))
        return false;
    if (hasFile(folder, "index.html"))
        return true;
    if (!hasFile(folder, "package.json"))
        return false;
    // A package.json alone proves too little, so one of these signs of a page-based web project
    // must stand beside it.
    return hasFolder(folder, "app") || hasFolder(folder, "pages") || hasFile(folder, "next.config.js") ||
           hasFile(folder, "next.config.mjs") || hasFile(folder, "next.config.ts");
}

bool ProjectDiskSyncHelper::isSupportedProjectRoot(const QString &folder)
{
    return isFlutterProjectRoot(folder) || isWebProjectRoot(folder);
}

// The folder itself wins over its children and is returned as it was given; a child is returned as
// an absolute path. The search goes one level down and no further.
std::optional<QString> ProjectDiskSyncHelper::resolveSupportedProjectRoot(const QString &folder)
{
    if (CloudWorkspaceHelper::isVirtualRoot(folder))
        return std::nullopt;
    if (isSupportedProjectRoot(folder))
        return folder;
    const QFileInfo info(folder);
    if (!info.isDir())
        return std::nullopt;
    QDir dir(folder);
    // An unreadable folder would otherwise list as empty and look like one without projects, so it
    // is logged.
    if (!dir.isReadable()) {
        log(QStringLiteral("ProjectDiskSyncHelper.resolveSupportedProjectRoot: cannot list ") + folder);
        return std::nullopt;
    }
    // Sorted by name, so with several projects inside, the same one is chosen each time.
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        const QString candidate = entry.absoluteFilePath();
        if (isFlutterProjectRoot(candidate) || isWebProjectRoot(candidate))
            return candidate;
    }
    return std::nullopt;
}

QStringList ProjectDiskSyncHelper::userVisiblePendingPaths(
    const QStringList &changed, const std::optional<QString> &projectRoot, const QStringList &others,
    const std::function<bool(const QString &, const QString &)> &fileExists)
{
    QSet<QString> seen;
    QStringList result;
    const auto add = [&](const QString &path) {
        QString p = normalizePath(path);
        // The slash goes before the filter, because "/dist/a.js" would miss the root-only rule for
        // "dist/". With it gone, "/lib/a.dart" and "lib\a.dart" both become "lib/a.dart" and are
        // listed once.
        if (p.startsWith(QLatin1Char('/')))
            p.remove(0, 1);
        if (p.isEmpty() || !shouldIncludeInCloudSync(p) || seen.contains(p))
            return;
        seen.insert(p);
        result.append(p);
    };
    // Changed paths are taken without asking whether the file exists, so a deleted file can still
    // be listed.
    for (const QString &path : changed)
        add(path);
    const QString root = projectRoot.value_or(QString()).trimmed();
    for (const QString &path : others) {
        // Without a root there is nothing to check against and the other paths go straight to the
        // filter. With a root but no fileExists function, none of them is added. The function gets
        // the path as passed in, before normalizing.
        if (root.isEmpty() || (fileExists && fileExists(root, path)))
            add(path);
    }
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace orvane
