// Whole-path and whole-project operations of the project file access:
// resolving mentioned paths, checking a linked folder and cataloguing text.
#include "app/project/project_workspace_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/ordered_json.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/platform/project_disk_walk_helper.h"
#include "app/platform/project_new_file_types_helper.h"
#include "app/toolchain/dart_package_name_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace orvane {

namespace {

// Comparisons below assume forward slashes, so both mentioned and known paths pass through here
// first.
QString posixPath(const QString &path)
{
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Finds the one known path that equals the given path or ends in it at a folder boundary, ignoring
// case. "main.dart" gives "lib/main.dart" if that is the only hit, but nothing if "test/main.dart"
// is known too. The same entry listed twice is not ambiguous.
std::optional<QString> uniqueSuffixMatch(const QString &path, const QStringList &known)
{
    if (known.isEmpty())
        return std::nullopt;
    const QString suffix = QLatin1Char('/') + path;
    std::optional<QString> match;
    for (const QString &k : known) {
        if (k.compare(path, Qt::CaseInsensitive) == 0 || k.endsWith(suffix, Qt::CaseInsensitive)) {
            if (match && *match != k)
                return std::nullopt;
            match = k;
        }
    }
    return match;
}

// Looks for a bare file name in the usual top folders on disk. "index.html" found only below web/
// gives "web/index.html"; found below public/ as well, it gives nothing, since neither can be
// preferred. A name with a folder in it is not tried.
std::optional<QString> singleNameDiskHit(const QString &root, const QString &path)
{
    QString name = path;
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (name.contains(QLatin1Char('/')))
        return std::nullopt;
    static const char *const prefixes[] = {"web/", "lib/", "test/", "app/", "src/", "public/",
                                           "assets/", "functions/", "android/", "ios/", "tool/"};
    std::optional<QString> hit;
    for (const char *prefix : prefixes) {
        const QString candidate = QLatin1String(prefix) + name;
        if (ProjectWorkspaceHelper::projectRelativeFileExists(root, candidate)) {
            if (hit && *hit != candidate)
                return std::nullopt;
            hit = candidate;
        }
    }
    return hit;
}

std::optional<QString> pubspecName(const QString &text)
{
    // MultilineOption lets the anchors match at each line, so the name may stand below other keys.
    // It must start its line, and a quoted value does not match.
    static const QRegularExpression pattern(QStringLiteral("^name:\\s*([A-Za-z0-9_]+)\\s*$"),
                                            QRegularExpression::MultilineOption);
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

// Text that does not parse, is not an object or has no string name gives no name. The caller then
// skips its comparison instead of rejecting the folder.
std::optional<QString> packageName(const QString &text)
{
    try {
        const Json json = Json::parse(text.toStdString());
        if (!json.is_object())
            return std::nullopt;
        const auto it = json.find("name");
        if (it == json.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    } catch (...) {
        return std::nullopt;
    }
}

// The match is exact and case-sensitive, so only a manifest at the project's top level is found,
// not one in a subfolder.
std::optional<QString> cloudText(const QList<FileModel> &files, const QString &path)
{
    for (const FileModel &f : files) {
        if (f.path == path)
            return f.content;
    }
    return std::nullopt;
}

std::optional<QString> folderText(const QString &folder, const QString &name)
{
    const auto target = ProjectWorkspaceHelper::localPath(folder, name);
    if (!target || !QFileInfo(*target).isFile())
        return std::nullopt;
    return ProjectWorkspaceHelper::_readTextFileSync(*target);
}

// A missing text shows as a pair of empty quotes in the log.
QString quoted(const std::optional<QString> &text)
{
    return QLatin1Char('"') + text.value_or(QString()) + QLatin1Char('"');
}

} // namespace

// Turns a path as someone wrote it into one relative to the project, by steps that grow less
// strict: strip the root, match the known paths, cut at a usual top folder, then look on disk. The
// first step that succeeds decides, so their order is part of the result. Only an empty path gives
// nullopt; a path that no step recognises comes back in its stripped form, so a result does not
// prove that the file exists.
std::optional<QString> ProjectWorkspaceHelper::resolveProjectRelativePath(const QString &path,
                                                                          const std::optional<QString> &projectRoot,
                                                                          const QStringList &knownPaths)
{
    QString p = posixPath(path).trimmed();
    // Such paths do not belong to the project tree and must leave before the stripping below
    // changes them.
    if (p.startsWith(QLatin1String("@external:")))
        return p;
    const QString root = projectRoot ? posixPath(*projectRoot) : QString();
    if (!root.isEmpty()) {
        if (p.startsWith(root + QLatin1Char('/'))) {
            p = p.mid(root.size() + 1);
        } else if (p.startsWith(QLatin1Char('/')) && p.contains(root)) {
            // The root may stand further inside an absolute path. With root "/tmp/app",
            // "/private/tmp/app/lib/a.dart" has it at index 8; cutting 8 + 8 characters leaves
            // "/lib/a.dart", then "lib/a.dart".
            p = p.mid(p.indexOf(root) + root.size());
            if (p.startsWith(QLatin1Char('/')))
                p.remove(0, 1);
        }
    }
    if (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    while (p.startsWith(QLatin1String("./")))
        p.remove(0, 2);
    // A path that names just the root, such as "/tmp/app" for that root, ends here.
    if (p.isEmpty())
        return std::nullopt;

    QStringList known;
    for (const QString &k : knownPaths) {
        if (!k.trimmed().isEmpty())
            known.append(posixPath(k));
    }
    if (known.contains(p))
        return p;
    // Here the mentioned path is the longer one: "repo/lib/a.dart" gives the known "lib/a.dart".
    // The first entry in list order wins.
    for (const QString &k : std::as_const(known)) {
        if (p.endsWith(QLatin1Char('/') + k))
            return k;
    }
    // Returns the known spelling, not the one that was typed, so that the result matches the entry
    // on case-sensitive systems too.
    for (const QString &k : std::as_const(known)) {
        if (k.compare(p, Qt::CaseInsensitive) == 0 || p.endsWith(QLatin1Char('/') + k, Qt::CaseInsensitive))
            return k;
    }
    // The reverse case, where the mentioned path is only the end of a known one.
    if (const auto match = uniqueSuffixMatch(p, known))
        return match;

    // Tried in array order, not by position in the path: "x/app/lib/a.dart" is cut at "lib/",
    // although "app/" comes earlier.
    static const char *const anchors[] = {"lib/", "app/", "assets/", "test/", "web/", "src/",
                                          "public/", "components/", "pages/", "functions/", "android/", "ios/"};
    for (const char *anchor : anchors) {
        const qsizetype at = p.indexOf(QLatin1String(anchor));
        if (at < 0)
            continue;
        const QString tail = p.mid(at);
        if (known.isEmpty() || known.contains(tail))
            return tail;
        for (const QString &k : std::as_const(known)) {
            if (k.compare(tail, Qt::CaseInsensitive) == 0)
                return k;
        }
        // For "demo/lib/a.dart" with only "pkg/lib/a.dart" known, the full path matches nothing,
        // but its tail "lib/a.dart" leads to that entry.
        if (const auto match = uniqueSuffixMatch(tail, known))
            return match;
        // The first anchor found settles the matter even when no known path confirms the tail;
        // later anchors and the disk are not consulted.
        return tail;
    }

    // A virtual root has no folder on disk to test against.
    if (root.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(root))
        return p;
    // The path as given goes before the guesses, so a file at the root wins over one of the same
    // name in web/ or lib/.
    if (projectRelativeFileExists(root, p))
        return p;
    if (const auto hit = singleNameDiskHit(root, p))
        return hit;
    return p;
}

// Decides whether a linked folder holds this project. Manifest names that contradict each other
// reject it at once; names that agree do not suffice, because a sampled source file must still be
// found on disk.
bool ProjectWorkspaceHelper::diskPathMatchesProjectSources(const QString &folder, const QList<FileModel> &cloudFiles,
                                                           const std::optional<QString> &projectName)
{
    if (CloudWorkspaceHelper::isVirtualRoot(folder))
        return false;
    // The folder may resolve to another project root, so the virtual-root test is repeated on the
    // result. All later checks use the resolved path.
    const QString checked = ProjectDiskSyncHelper::resolveSupportedProjectRoot(folder).value_or(folder);
    if (CloudWorkspaceHelper::isVirtualRoot(checked) || !QFileInfo(checked).isDir())
        return false;

    const auto cloudPubspec = cloudText(cloudFiles, QStringLiteral("pubspec.yaml"));
    const auto folderPubspec = folderText(checked, QStringLiteral("pubspec.yaml"));
    const auto folderPubspecName = folderPubspec ? pubspecName(*folderPubspec) : std::nullopt;
    // Two manifests are compared only if both yield a name; an unreadable name is no reason to
    // reject.
    if (cloudPubspec && folderPubspec) {
        const auto cloudName = pubspecName(*cloudPubspec);
        if (cloudName && folderPubspecName && *cloudName != *folderPubspecName) {
            log(QStringLiteral("ProjectWorkspaceHelper: linked folder pubspec name ") + quoted(folderPubspecName) +
                QStringLiteral(" != project package ") + quoted(cloudName) + QStringLiteral(" — rejecting ") + checked);
            return false;
        }
    } else if (folderPubspecName && projectName) {
        // A folder name implies a folder manifest, so this branch runs only when the cloud has no
        // pubspec. The name derived from the project's title then stands in for it.
        const QString expected = DartPackageNameHelper::fromProjectName(*projectName);
        if (*folderPubspecName != expected) {
            log(QStringLiteral("ProjectWorkspaceHelper: linked folder pubspec name ") + quoted(folderPubspecName) +
                QStringLiteral(" != expected ") + quoted(expected) + QStringLiteral(" — rejecting ") + checked);
            return false;
        }
    }

    const auto cloudPackage = cloudText(cloudFiles, QStringLiteral("package.json"));
    const auto folderPackage = folderText(checked, QStringLiteral("package.json"));
    if (cloudPackage && folderPackage) {
        const auto cloudName = packageName(*cloudPackage);
        const auto folderName = packageName(*folderPackage);
        if (cloudName && folderName && *cloudName != *folderName) {
            log(QStringLiteral("ProjectWorkspaceHelper: linked folder package name ") + quoted(folderName) +
                QStringLiteral(" != project package ") + quoted(cloudName) + QStringLiteral(" — rejecting ") + checked);
            return false;
        }
    }

    // Counts misses only, as a hit returns at once. Blank paths and the two manifests are skipped
    // without being counted. After twenty misses in list order the folder is rejected.
    int sampled = 0;
    for (const FileModel &file : cloudFiles) {
        const QString path = file.path.trimmed();
        if (path.isEmpty() || path == QLatin1String("pubspec.yaml") || path == QLatin1String("package.json"))
            continue;
        if (projectRelativeFileExists(checked, path))
            return true;
        if (++sampled >= 20)
            break;
    }
    // With nothing to sample, for instance a project of manifests only, no file speaks against the
    // folder and it is accepted.
    return sampled == 0;
}

QString ProjectWorkspaceHelper::languageForPath(const QString &path)
{
    const QString p = path.toLower();
    // Suffixes must be given in lower case, because p has already been lowered.
    const auto ends = [&p](std::initializer_list<const char *> suffixes) {
        return std::any_of(suffixes.begin(), suffixes.end(),
                           [&p](const char *s) { return p.endsWith(QLatin1String(s)); });
    };
    if (ends({".dart"}))
        return QStringLiteral("dart");
    if (ends({".yaml", ".yml"}))
        return QStringLiteral("yaml");
    if (ends({".json"}))
        return QStringLiteral("json");
    if (ends({".md"}))
        return QStringLiteral("markdown");
    if (ends({".html"}))
        return QStringLiteral("html");
    if (ends({".xml"}))
        return QStringLiteral("xml");
    // Tested before TypeScript, so a path that both helpers accept is reported as javascript.
    if (ProjectNewFileTypesHelper::isJsxSyntaxPath(p))
        return QStringLiteral("javascript");
    if (ProjectNewFileTypesHelper::isTypeScriptSyntaxPath(p))
        return QStringLiteral("typescript");
    if (ends({".js", ".mjs", ".cjs"}))
        return QStringLiteral("javascript");
    if (ends({".gradle", ".kts"}))
        return QStringLiteral("kotlin");
    if (ends({".plist"}))
        return QStringLiteral("xml");
    return QStringLiteral("text");
}

// Collects the editable text files of a project from the cloud cache for a virtual root, or else
// by walking the folder. A root that is not a directory gives an empty list, and a file that
// cannot be read is logged and left out.
QList<FileModel> ProjectWorkspaceHelper::textFilesFromDisk(const QString &projectId, const QString &root)
{
    QList<FileModel> files;
    const auto record = [&](const QString &path, const QString &content, const QDateTime &updatedAt) {
        files.append(FileModel{FileModel::uidForPath(path), projectId, path, content, languageForPath(path), updatedAt});
    };
    // Both sources share this filter, so the catalogue follows the same rules for cloud and local
    // projects.
    const auto wanted = [](const QString &path) {
        return ProjectNewFileTypesHelper::isEditableTextPath(path) && !ProjectDiskSyncHelper::shouldIgnorePath(path);
    };
    if (CloudWorkspaceHelper::isVirtualRoot(root)) {
        // Taken once, so that all cached files carry the same time; files on disk carry their own
        // modification time.
        const QDateTime now = Clock::instance().now();
        for (const QString &path : CloudWorkspaceFileCache::filePaths()) {
            if (wanted(path))
                record(path, CloudWorkspaceFileCache::content(path).value_or(QString()), now);
        }
    } else {
        if (!QFileInfo(root).isDir())
            return files;
        // The walk, the containment test and the folder test all build on this one absolute path.
        const QString base = QFileInfo(root).absoluteFilePath();
        ProjectDiskWalkHelper::forEachFile(
            [&](const QString &relative, const QFileInfo &file) {
                // Filtering comes first, so unwanted files are neither read nor logged.
                if (!wanted(relative))
                    return;
                // The walk never enters linked folders; a linked file is read
                // only when it leads to a file inside the project.
                if (!localPath(base, relative)) {
                    log(QStringLiteral("ProjectWorkspaceHelper.textFilesFromDisk: path outside the project: ") + relative);
                    return;
                }
                QString error;
                const auto text = _readTextFileSync(file.absoluteFilePath(), &error);
                if (!text) {
                    log(QStringLiteral("ProjectWorkspaceHelper.textFilesFromDisk: ") + error);
                    return;
                }
                record(relative, *text, file.lastModified());
            },
            base,
            [&base](const QString &relative) {
                // Returning true leaves out the whole subtree.
                if (ProjectDiskSyncHelper::shouldSkipWalkDirectory(relative))
                    return true;
                if (!QDir(base + QLatin1Char('/') + relative).isReadable()) {
                    log(QStringLiteral("ProjectWorkspaceHelper._collectTextFilesFromDisk: cannot list ") + relative);
                    return true;
                }
                return false;
            });
    }
    // Sorting by path makes the result independent of the order of the cache or the walk.
    std::sort(files.begin(), files.end(), [](const FileModel &a, const FileModel &b) { return a.path < b.path; });
    return files;
}

} // namespace orvane
