/*
 * Gathers a project's source texts and hands them to the rule methods that fit its type.
 * collectSources() takes the caller's texts first, adds known Dart files from disk for a Flutter
 * project, and walks the folder only if nothing has been gathered by then. CraftSourceLists sorts
 * each text by file ending into markup, CSS or Dart, and the joined lists go to the web or the
 * Flutter rules. A text from the caller takes precedence over the disk file of the same path.
 */
#include "app/design/ai_design_craft_helper.h"

#include "app/core/utf8_text_file.h"
#include "app/platform/project_type.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace orvane {
namespace {

constexpr qsizetype kMaxWalkedSourceFiles = 60;

// The texts gathered so far, by kind; the entry path as findings name it.
struct CraftSourceLists {
    QStringList markup;
    QStringList css;
    QStringList dart;
    QString entryPath;

    void store(const QString &path, const QString &text)
    {
        // A blank text is not stored, so it does not count as gathered when collectSources()
        // decides whether to walk the folder.
        if (text.trimmed().isEmpty())
            return;
        const QString lower = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).toLower();
        if (lower.endsWith(QLatin1String(".css"))) {
            css.append(text);
            return;
        }
        if (lower.endsWith(QLatin1String(".dart"))) {
            dart.append(text);
            return;
        }
        static const char *const markupEndings[] = {".html", ".htm", ".tsx", ".jsx", ".ts", ".js"};
        for (const char *ending : markupEndings) {
            if (lower.endsWith(QLatin1String(ending))) {
                markup.append(text);
                // The test is on the text of the path, so "app/page.tsx" and "src/homepage.tsx"
                // both count. The last match stored wins: after "app/page.tsx", a later
                // "app/shop/page.tsx" becomes the entry path. The path is kept as given, not in
                // its lower-cased form.
                if (lower.contains(QLatin1String("page.")) || lower.endsWith(QLatin1String("index.html")))
                    entryPath = path;
                return;
            }
        }
    }
};

bool isSkippedWalkFolder(const QString &name)
{
    // Compared with the bare folder name, case-sensitively and at every depth, so "lib/packages"
    // is skipped just as "packages" is.
    static const QStringList skipped = {
        QStringLiteral("node_modules"), QStringLiteral(".next"),   QStringLiteral(".git"),
        QStringLiteral("dist"),         QStringLiteral("build"),   QStringLiteral("coverage"),
        QStringLiteral(".turbo"),       QStringLiteral(".dart_tool"), QStringLiteral("packages"),
        QStringLiteral("ios"),          QStringLiteral("android"), QStringLiteral("linux"),
        QStringLiteral("macos"),        QStringLiteral("windows")};
    return skipped.contains(name);
}

bool isWalkedSource(const QString &relativePath, bool flutter)
{
    const QString lower = relativePath.toLower();
    if (flutter)
        return lower.endsWith(QLatin1String(".dart"));
    static const char *const endings[] = {".html", ".css", ".tsx", ".jsx", ".ts", ".js"};
    for (const char *ending : endings) {
        if (lower.endsWith(QLatin1String(ending)))
            return true;
    }
    return false;
}

// Brings a caller's key to the form of the relative paths built here, so that the two can be
// compared: "\lib\main.dart" becomes "lib/main.dart". Only one leading slash is removed, and
// letter case is kept.
QString normalisedSourceKey(const QString &path)
{
    QString key = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    return key;
}

// Entries of one folder by name; links are neither listed nor followed.
QFileInfoList craftFolderEntries(const QString &folder, QDir::Filters kinds)
{
    // Leaving links out keeps the walk inside the root and free of cycles. Sorting by name makes
    // the result repeatable, which matters because the walk stops at a limit.
    return QDir(folder).entryInfoList(kinds | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
}

} // namespace

QStringList AiDesignCraftHelper::walkSources(const QString &root, bool flutter)
{
    QStringList produced;
    if (!QFileInfo(root).isDir())
        return produced;
    // Relative folder paths; "" is the root.
    QStringList stack = {QString()};
    // The list is used as a stack, so the walk goes depth first and takes the last folder by name
    // first: with subfolders "a" and "b", the root's own files come first, then everything under
    // "b", then "a". Once the limit is reached, the folders still waiting are not visited.
    while (!stack.isEmpty() && produced.size() < kMaxWalkedSourceFiles) {
        const QString folder = stack.takeLast();
        const QString absolute = folder.isEmpty() ? root : root + QLatin1Char('/') + folder;
        QFileInfo info(absolute);
        if (!info.isReadable())
            continue;
        for (const QFileInfo &entry : craftFolderEntries(absolute, QDir::Dirs | QDir::Files)) {
            const QString relative = folder.isEmpty() ? entry.fileName() : folder + QLatin1Char('/') + entry.fileName();
            if (entry.isDir()) {
                if (!isSkippedWalkFolder(entry.fileName()))
                    stack.append(relative);
                continue;
            }
            if (!isWalkedSource(relative, flutter))
                continue;
            produced.append(relative);
            // This leaves only the entry loop; the condition of the outer loop then ends the walk.
            if (produced.size() >= kMaxWalkedSourceFiles)
                break;
        }
    }
    return produced;
}

// The fixed paths are returned whether or not they exist, so the caller must check each one. A
// fixed helper whose name also holds a topic word, such as "scene_view_helper.dart", is listed a
// second time if it is on disk; the `seen` set in collectSources() drops the repeat.
QStringList AiDesignCraftHelper::flutterCompanionPaths(const QString &root)
{
    QStringList paths = {
        QStringLiteral("lib/utils/helper/scene_view_helper.dart"),
        QStringLiteral("lib/utils/helper/world_loop_helper.dart"),
        QStringLiteral("lib/utils/helper/vehicle_rig_helper.dart"),
        QStringLiteral("lib/view/home_view.dart"),
        QStringLiteral("lib/view/sign_in_view.dart"),
        QStringLiteral("lib/view/first_view.dart"),
        QStringLiteral("lib/utils/app_constant.dart"),
        QStringLiteral("lib/utils/custom_colors.dart"),
        QStringLiteral("lib/utils/helper/init_app_helper.dart"),
    };
    const QString helperFolder = root + QStringLiteral("/lib/utils/helper");
    if (!QFileInfo(helperFolder).isDir())
        return paths;
    static const char *const topics[] = {"mesh", "world", "loop", "car", "scene", "track", "race", "arcade", "vehicle",
                                         "clip"};
    for (const QFileInfo &entry : craftFolderEntries(helperFolder, QDir::Files)) {
        const QString lower = entry.fileName().toLower();
        if (!lower.endsWith(QLatin1String(".dart")))
            continue;
        for (const char *topic : topics) {
            if (lower.contains(QLatin1String(topic))) {
                paths.append(QStringLiteral("lib/utils/helper/") + entry.fileName());
                // One match is enough: "race_car.dart" holds both "car" and "race" but is added
                // once here.
                break;
            }
        }
    }
    return paths;
}

DesignCritiqueSources AiDesignCraftHelper::collectSources(const std::optional<Sources> &sources, const QString &root,
                                                          const QString &projectTypeId)
{
    const ProjectType &type = ProjectType::fromId(projectTypeId);
    CraftSourceLists lists;
    // A default for the findings to name; it stands unless store() meets an entry page among the
    // markup.
    lists.entryPath = type.isFlutter ? QStringLiteral("lib/view/") : QStringLiteral("index.html");
    if (sources) {
        for (auto it = sources->cbegin(); it != sources->cend(); ++it)
            lists.store(it.key(), it.value());
    }
    const QString folder = root.trimmed();
    if (!folder.isEmpty()) {
        QSet<QString> seen;
        if (sources) {
            // Every supplied key is marked, even one whose text was blank and not stored. A file
            // blanked in the caller's texts is therefore not replaced by its older copy on disk.
            for (auto it = sources->cbegin(); it != sources->cend(); ++it)
                seen.insert(normalisedSourceKey(it.key()));
        }
        if (type.isFlutter) {
            for (const QString &path : flutterCompanionPaths(folder)) {
                if (seen.contains(path))
                    continue;
                seen.insert(path);
                const QString file = folder + QLatin1Char('/') + path;
                if (!QFileInfo(file).isFile())
                    continue;
                // A file that cannot be read or is not valid UTF-8 is passed over without a
                // finding.
                if (const std::optional<QString> text = readUtf8TextFile(file))
                    lists.store(path, *text);
            }
        }
        // One non-blank text in any list is enough to prevent the walk, so a caller that supplies
        // a single stylesheet gets a review of that stylesheet and, for a web project, of no other
        // file gathered from disk.
        if (lists.markup.isEmpty() && lists.css.isEmpty() && lists.dart.isEmpty()) {
            for (const QString &path : walkSources(folder, type.isFlutter)) {
                if (seen.contains(path))
                    continue;
                seen.insert(path);
                if (const std::optional<QString> text = readUtf8TextFile(folder + QLatin1Char('/') + path))
                    lists.store(path, *text);
            }
        }
    }
    DesignCritiqueSources out;
    out.markup = lists.markup.join(QLatin1Char('\n'));
    out.css = lists.css.join(QLatin1Char('\n'));
    out.dart = lists.dart.join(QLatin1Char('\n'));
    // The separators are added even around empty parts: CSS "a{}" alone gives "\na{}\n". The
    // combined text is thus never empty, and a check for "no sources" has to trim it first.
    out.combined = out.markup + QLatin1Char('\n') + out.css + QLatin1Char('\n') + out.dart;
    out.entryPath = lists.entryPath;
    return out;
}

QList<AiDesignCraftFinding> AiDesignCraftHelper::reviewProject(const std::optional<Sources> &sources,
                                                               const QString &root, const QString &projectTypeId)
{
    const DesignCritiqueSources collected = collectSources(sources, root, projectTypeId);
    const ProjectType &type = ProjectType::fromId(projectTypeId);
    if (!type.isFlutter)
        return reviewWeb(collected.combined, collected.css, collected.markup, root, projectTypeId, collected.entryPath);
    Findings findings = reviewFlutter(collected.combined, collected.dart, root, projectTypeId, collected.entryPath);
    // The 3D rules come on top of the general Flutter ones, and their findings follow at the end
    // of the list.
    if (projectTypeId == QLatin1String("flutter_game_3d"))
        findings += reviewFlutter3dWorld(collected.combined, collected.dart, root, collected.entryPath);
    return findings;
}

QList<DesignCraftFinding> AiDesignCraftHelper::reviewProject(const QMap<QString, QString> &overrides,
                                                             const QString &folder, const QString &typeId)
{
    QList<DesignCraftFinding> out;
    // The optional type selects the static overload in the loop below; passing the map itself
    // would select this override again. An empty map and no map give the same result in
    // collectSources().
    const std::optional<Sources> sources =
        overrides.isEmpty() ? std::nullopt : std::optional<Sources>(overrides);
    for (const AiDesignCraftFinding &finding : reviewProject(sources, folder, typeId))
        out.append(finding.toCraftFinding());
    return out;
}

QString AiDesignCraftHelper::collectSourcesText(const QMap<QString, QString> &overrides, const QString &folder,
                                                const QString &typeId)
{
    const std::optional<Sources> sources =
        overrides.isEmpty() ? std::nullopt : std::optional<Sources>(overrides);
    return collectSources(sources, folder, typeId).combined;
}

} // namespace orvane
