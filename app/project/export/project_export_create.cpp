// The export group of ProjectExportHelper: a project's files, as the IDE
// holds them, written into a local Flutter or web project folder.
#include "app/project/project_export_helper.h"

#include "app/ai/composer/ai_project_readme_helper.h"
#include "app/ai/composer/orvane_stack_meta_helper.h"
#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/firebase/connect/flutter_firebase_deferred_helper.h"
#include "app/platform/project_explorer_path_filter.h"
#include "app/project/export/web_project_scaffold.h"
#include "app/toolchain/dart_package_name_helper.h"
#include "app/toolchain/flutter_first_build_smoke_helper.h"
#include "app/toolchain/flutter_macos_network_entitlements_helper.h"
#include "app/toolchain/flutter_process_helper.h"
#include "app/toolchain/flutter_project_scaffold_helper.h"
#include "app/toolchain/flutter_project_template_helper.h"
#include "app/toolchain/flutter_scene_gpu_enable_helper.h"
#include "app/toolchain/get_storage_wasm_compat_helper.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace orvane {
namespace {

// Compared with the whole relative path, so only the pubspec at the project's root matches, not
// one such as "packages/http/pubspec.yaml".
const QString kExportPubspec = QStringLiteral("pubspec.yaml");

// Turns "lib\main.dart" into "lib/main.dart". The pubspec comparison and the explorer filter are
// both given this form.
QString exportRelativePath(const QString &path) { return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')); }

// Gives nullopt only when the file cannot be opened. An empty file gives an empty string, so
// callers can tell the two apart.
std::optional<QString> readExportText(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(in.readAll());
}

// Takes the first "name:" that starts a line, so an indented "  name:" further down is ignored.
// "name: my_app # demo" gives "my_app", and quotes around a name stay part of the result.
std::optional<QString> pubspecNameOf(const QString &text)
{
    static const QRegularExpression nameLine(QStringLiteral("^name:\\s*(\\S+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = nameLine.match(text);
    return match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
}

// The exported files that pass the explorer's filter and stay inside the
// folder, each written; the number written.
int writeExportedFiles(const QString &folder, const QList<FileModel> &files, const QString &pubspecFallback)
{
    // Counts writes, not distinct paths: two entries for the same path count as 2, and the later
    // content is the one left on disk.
    int written = 0;
    for (const FileModel &file : files) {
        const QString path = exportRelativePath(file.path);
        if (!ProjectExplorerPathFilter::shouldExposeToUser(file.content, path))
            continue;
        // Paths come from the IDE and the agent: one that would leave the
        // export folder (or run through a link) is never written.
        const std::optional<QString> target = PathConfinement::resolveWriteTarget(folder, path);
        if (!target) {
            log(QStringLiteral("ProjectExportHelper: skipped path outside the export folder: ") + path);
            continue;
        }
        // The null test separates the two kinds of export. The Flutter export passes its package
        // name and has the root pubspec sanitized, while the web export passes a null string and
        // its files are written unchanged.
        QString content = file.content;
        if (!pubspecFallback.isNull() && path == kExportPubspec)
            content = DartPackageNameHelper::sanitizePubspecContent(content, pubspecFallback);
        writeFileAtomically(*target, content.toUtf8());
        ++written;
    }
    return written;
}

// Runs pub get as a best effort. A non-zero exit code and a thrown error both end as one log line,
// such as "exit 1: " with the error output, so an export still completes when packages cannot be
// fetched.
QCoro::Task<void> runExportPubGet(QString folder, QString prefix)
{
    std::optional<QString> failure;
    try {
        const ProcessResult result = co_await FlutterProcessHelper::pubGet(folder);
        if (result.exitCode != 0)
            failure = QStringLiteral("exit %1: %2").arg(result.exitCode).arg(result.stderrText.trimmed());
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (failure)
        log(prefix + *failure);
}

// Folders that _exportProjectOnce creates in each Flutter export, even if no exported file lies in
// them.
const QStringList &flutterSourceFolders()
{
    static const QStringList folders{"lib/controller", "lib/model",       "lib/view/loading", "lib/widgets",
                                     "lib/remote/firebase", "lib/utils/helper", "lib/locale"};
    return folders;
}

// Puts the lines in front of the Firebase block, or in front of dev_dependencies when that marker
// is absent. With neither anchor the text comes back unchanged, so a caller cannot assume the
// lines were added.
QString insertBeforeFirebaseDeps(const QString &text, const QStringList &lines)
{
    // The match starts at the line break before the marker. The tail therefore begins with a line
    // break of its own, which leaves a blank line between the inserted lines and the marker. The
    // search is case-sensitive, so the spelling must stay the same as in defaultPubspecYaml.
    qsizetype at = text.indexOf(QStringLiteral("\n  # FireBase"));
    if (at < 0)
        at = text.indexOf(QStringLiteral("\ndev_dependencies:"));
    if (at < 0)
        return text;
    QString inserted;
    for (const QString &line : lines)
        inserted += line + QLatin1Char('\n');
    return text.left(at) + QLatin1Char('\n') + inserted + text.mid(at);
}

} // namespace

// Makes a folder name of lower-case ASCII letters, digits and single underscores. " My App! "
// becomes "my app!", then "my_app_", then "my_app".
QString ProjectExportHelper::_safeName(const QString &name)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString safe = name.trimmed().toLower().replace(others, QStringLiteral("_"));
    // A run of other characters has already become one underscore, so removing a single one at
    // each end is enough.
    if (safe.startsWith(QLatin1Char('_')))
        safe.remove(0, 1);
    if (safe.endsWith(QLatin1Char('_')))
        safe.chop(1);
    // A name without letters or digits still needs a folder of its own, never
    // the parent folder itself.
    return safe.isEmpty() ? QStringLiteral("project") : safe;
}

// Finds the first usable folder name under the parent without creating it. A folder that exists
// but is empty counts as usable, and a folder with content is passed over, so an export does not
// mix with older files.
QString ProjectExportHelper::_freeExportFolder(const QString &parentFolder, const QString &projectName)
{
    const QString base = normalizeDirectoryPath(parentFolder) + QLatin1Char('/') + _safeName(projectName);
    const auto isFree = [](const QString &candidate) {
        const QFileInfo info(candidate);
        // Links are ruled out before exists() is asked, because exists() follows the link and
        // would report a dangling one as missing, hence free.
        if (info.isSymLink())
            return false;
        if (!info.exists())
            return true;
        // Hidden and system entries count too, so a folder that holds nothing but ".git" is
        // treated as occupied.
        return info.isDir() && QDir(candidate).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    };
    if (isFree(base))
        return base;
    // Numbering starts at 2: with "shop" and "shop_2" occupied the result is "shop_3". A gap is
    // reused, so a free "shop_2" wins even when "shop_3" exists.
    for (int n = 2;; ++n) {
        const QString candidate = base + QStringLiteral("_") + QString::number(n);
        if (isFree(candidate))
            return candidate;
    }
}

// Tells where an export would go at this moment. Nothing is created or reserved, so the answer
// changes once that folder gets content.
QString ProjectExportHelper::projectPathInParent(const QString &parentFolder, const QString &projectName)
{
    return _freeExportFolder(parentFolder, projectName);
}

// Settles the parent, picks a free name under it and creates the folder. Failures are thrown and
// reach the caller at its co_await.
QCoro::Task<QString> ProjectExportHelper::_exportFolderFor(ProjectExportLocation location,
                                                           std::optional<QString> exportParentFolder,
                                                           QString projectName)
{
    if (location == ProjectExportLocation::managed)
        throw OrvaneError(OrvaneError::Kind::Argument,
                          QStringLiteral("Invalid argument (projectId): Managed project exports require a project UID."));
    QString parent;
    // A missing or blank parent falls back to the documents root. Trimming serves this test only,
    // and the path itself is passed on with its spaces.
    if (exportParentFolder && !exportParentFolder->trimmed().isEmpty())
        parent = normalizeDirectoryPath(*exportParentFolder);
    else
        parent = co_await documentsExportRoot();
    const QString folder = _freeExportFolder(parent, projectName);
    // mkpath also succeeds for a folder that already exists, which is the case when
    // _freeExportFolder returned an empty one.
    if (!QDir().mkpath(folder))
        throw OrvaneError(QStringLiteral("export_write_failed: cannot create ") + folder);
    co_return folder;
}

// Builds the pubspec for projects that bring none. The text is put together strictly in order,
// since each piece relies on the section opened before it. The "# FireBase" comment and the
// dev_dependencies heading are also the anchors that insertBeforeFirebaseDeps searches for, so a
// change to either must be made in both places.
QString ProjectExportHelper::defaultPubspecYaml(const QString &packageName, const QString &typeId)
{
    static const QList<QPair<QString, QString>> dependencies{
        {"cupertino_icons", "^1.0.9"},          {"flutter_riverpod", "^3.3.2"},
        {"get_storage", "path packages/get_storage"}, {"http", "^1.6.0"},
        {"crypto", "^3.0.6"},                   {"pretty_http_logger", "^1.0.5"},
        {"uuid", "^4.5.3"},                     {"ntp", "^2.0.0"},
        {"url_launcher", "^6.3.2"},             {"share_plus", "^13.1.0"},
        {"package_info_plus", "^10.1.0"},       {"path_provider", "^2.1.5"},
        {"path", "^1.9.1"},                     {"flutter_udid", "^4.1.2"},
        {"auto_size_text", "^3.0.0"},           {"rate_my_app", "^2.4.0"},
        {"intl", "^0.20.2"},                    {"app_links", "^7.1.2"},
        {"google_sign_in", "^7.2.0"},           {"image_picker", "^1.2.1"},
        {"flutter_native_splash", "^2.4.7"},    {"bmprogresshud", "path packages/bmprogresshud"},
        {"internet_connection_checker", "path packages/internet_connection_checker"},
        {"flutter_soloud", "^4.0.8"},
    };
    static const QList<QPair<QString, QString>> firebase{
        {"firebase_core", "^4.11.0"},         {"firebase_auth", "^6.5.4"},      {"cloud_firestore", "^6.6.0"},
        {"firebase_database", "^12.4.2"},     {"firebase_storage", "^13.4.2"},  {"firebase_messaging", "^16.3.0"},
        {"firebase_remote_config", "^6.5.2"}, {"firebase_analytics", "^12.4.2"}, {"cloud_functions", "^6.3.2"},
        {"firebase_app_check", "^0.4.6"},
    };
    // A value that starts with "path " becomes a nested path entry. "path packages/get_storage"
    // loses its first 5 characters and is written as "path: packages/get_storage" under the name,
    // while "^1.6.0" stays on the same line as "http".
    const auto entry = [](const QString &name, const QString &constraint) {
        if (constraint.startsWith(QLatin1String("path ")))
            return QStringLiteral("  ") + name + QStringLiteral(":\n    path: ") + constraint.mid(5) + QLatin1Char('\n');
        return QStringLiteral("  ") + name + QStringLiteral(": ") + constraint + QLatin1Char('\n');
    };
    // A 3D game is also a game: "flutter_game_3d" gets flutter_scene, vector_math and
    // video_player, "flutter_game" gets video_player alone, and other types get none of them.
    const bool game3d = typeId == QLatin1String("flutter_game_3d");
    const bool game = game3d || typeId == QLatin1String("flutter_game");

    QString text = QStringLiteral("name: ") + packageName + QLatin1Char('\n');
    text += QStringLiteral("description: Generated by Orvane Vivodur.\n");
    text += QStringLiteral("publish_to: \"none\"\n");
    text += QStringLiteral("version: 1.0.0+1\n\n");
    text += QStringLiteral("environment:\n  sdk: ^3.7.0\n\n");
    text += QStringLiteral("dependencies:\n  flutter:\n    sdk: flutter\n");
    for (const auto &[name, constraint] : dependencies)
        text += entry(name, constraint);
    if (game3d)
        text += entry(QStringLiteral("flutter_scene"), QStringLiteral("^0.23.0")) +
                entry(QStringLiteral("vector_math"), QStringLiteral("^2.2.0"));
    if (game)
        text += entry(QStringLiteral("video_player"), QStringLiteral("^2.11.1"));
    text += QStringLiteral("\n  # FireBase\n");
    for (const auto &[name, constraint] : firebase)
        text += entry(name, constraint);
    text += QStringLiteral("\ndev_dependencies:\n  flutter_test:\n    sdk: flutter\n  flutter_lints: ^6.0.0\n\n");
    // The list of assets is left open at the end, so the 3D folders below can continue it. They
    // have to follow directly and keep the same indentation.
    text += QStringLiteral("flutter:\n  uses-material-design: true\n  assets:\n    - assets/logo/\n");
    if (game3d)
        text += QStringLiteral("    - assets/models/\n    - assets/env/\n    - assets/textures/\n    - flutter_scene_generated/\n");
    // The colours are quoted because YAML would read an unquoted # after a space as the start of a
    // comment and leave the value empty.
    text += QStringLiteral("\nflutter_native_splash:\n"
                           "  color: \"#111318\"\n"
                           "  image: assets/logo/splash_logo.png\n"
                           "  android_12:\n"
                           "    color: \"#111318\"\n"
                           "    image: assets/logo/splash_logo.png\n"
                           "  android: true\n"
                           "  ios: true\n"
                           "  web: true\n");
    return text;
}

// Adds the packages the scaffold needs to a pubspec that lacks them, working on the text alone. An
// entry that is already there keeps its own version constraint. The caller compares the result
// with its input to decide whether to write the file.
QString ProjectExportHelper::_ensureScaffoldPubspecDepsContent(const QString &pubspec)
{
    QString text = GetStorageWasmCompatHelper::rewritePubspec(pubspec);
    static const QList<QPair<QString, QString>> required{{"flutter_soloud", "  flutter_soloud: ^4.0.8"},
                                                         {"image_picker", "  image_picker: ^1.2.1"}};
    for (const auto &[name, line] : required) {
        // Looks for the name with its colon anywhere in the text, so an entry counts as present
        // whatever constraint or nested path follows it.
        if (!text.contains(name + QLatin1Char(':')))
            text = insertBeforeFirebaseDeps(text, {line});
    }
    if (text.contains(QStringLiteral("firebase_app_check:")))
        return text;
    const QString appCheck = QStringLiteral("  firebase_app_check: ^0.4.6");
    // Matches a cloud_functions entry indented by two spaces with its value on the same line. The
    // line break after it is not part of the match.
    static const QRegularExpression cloudFunctions(QStringLiteral("^(  cloud_functions: [^\\n]+)$"),
                                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = cloudFunctions.match(text);
    // The new entry goes right after the cloud_functions line. Its line break is added in front,
    // and the tail brings the one that ends the new line, so no blank line appears.
    if (match.hasMatch())
        return text.left(match.capturedEnd(1)) + QLatin1Char('\n') + appCheck + text.mid(match.capturedEnd(1));
    return insertBeforeFirebaseDeps(text, {appCheck});
}

// Points the project's own imports at its new package name and returns the changed files as sorted
// paths relative to the folder. The new name comes before the old one in the parameters, and both
// are plain strings, so swapped arguments would still compile.
QStringList ProjectExportHelper::_rewritePackageImports(const QString &newName, const QString &oldName,
                                                        const QString &folder)
{
    QStringList changed;
    // The closing slash keeps longer names apart: renaming "shop" changes "package:shop/main.dart"
    // but not "package:shop_admin/main.dart".
    const QString from = QStringLiteral("package:") + oldName + QLatin1Char('/');
    const QString to = QStringLiteral("package:") + newName + QLatin1Char('/');
    for (const QString &sub : {QStringLiteral("lib"), QStringLiteral("test")}) {
        const QString root = folder + QLatin1Char('/') + sub;
        // A project without a lib or test folder is normal and is skipped. A root that is itself a
        // link is skipped too, since the iterator's flag covers only the entries found below it.
        const QFileInfo rootInfo(root);
        if (!rootInfo.isDir() || rootInfo.isSymLink())
            continue;
        // NoSymLinks: neither linked files nor linked folders are visited.
        QDirIterator it(root, {QStringLiteral("*.dart")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const std::optional<QString> text = readExportText(path);
            // Files that cannot be read or do not mention the old name are left alone, so
            // untouched sources are not rewritten.
            if (!text || !text->contains(from))
                continue;
            QString rewritten = *text;
            rewritten.replace(from, to);
            writeFileAtomically(path, rewritten.toUtf8());
            // Drops the folder and the slash after it: with "/work/shop" as the folder,
            // "/work/shop/lib/main.dart" is listed as "lib/main.dart".
            changed.append(path.mid(folder.size() + 1));
        }
    }
    changed.sort();
    return changed;
}

// Sanitizes the pubspec on disk and carries a changed name over to the Dart imports, which would
// otherwise refer to a package that no longer exists. A missing pubspec is accepted, while one
// that cannot be read throws.
void ProjectExportHelper::_repairPubspecName(const QString &packageName, const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + kExportPubspec;
    if (!QFileInfo(path).isFile())
        return;
    const std::optional<QString> text = readExportText(path);
    if (!text)
        throw OrvaneError(QStringLiteral("export_read_failed: ") + path);
    // The old name has to be taken from the text before the repair, as the imports still use it.
    const std::optional<QString> oldName = pubspecNameOf(*text);
    const QString repaired = DartPackageNameHelper::sanitizePubspecContent(*text, packageName);
    if (repaired == *text)
        return;
    writeFileAtomically(path, repaired.toUtf8());
    const std::optional<QString> newName = pubspecNameOf(repaired);
    // Imports are rewritten only when both names were found and differ. A repair that leaves the
    // name as it was does not touch the sources.
    if (oldName && newName && *oldName != *newName)
        _rewritePackageImports(*newName, *oldName, folder);
    log(QStringLiteral("ProjectExportHelper: repaired pubspec name ") + oldName.value_or(QStringLiteral("?")) +
        QStringLiteral(" → ") + newName.value_or(QString()) + QStringLiteral(" in ") + folder);
}

// Adds the module file and the project's module list for IntelliJ-based editors, each only when it
// is missing, so settings the project brought are kept. The package "my_app" gives "my_app.iml",
// and an empty name gives "app.iml".
void ProjectExportHelper::_ensureIntelliJProjectFiles(const QString &packageName, const QString &folder)
{
    const QString module = _safeName(packageName.isEmpty() ? QStringLiteral("app") : packageName);
    const QString moduleFile = module + QStringLiteral(".iml");
    const QString modulePath = folder + QLatin1Char('/') + moduleFile;
    // exists() is false for a dangling link, so the link test is needed as well to keep from
    // writing in its place.
    if (!QFileInfo::exists(modulePath) && !QFileInfo(modulePath).isSymLink()) {
        writeFileAtomically(modulePath,
                         QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<module type=\"JAVA_MODULE\" version=\"4\">\n"
                                           "  <component name=\"NewModuleRootManager\" inherit-compiler-output=\"true\">\n"
                                           "    <exclude-output />\n"
                                           "    <content url=\"file://$MODULE_DIR$\">\n"
                                           "      <sourceFolder url=\"file://$MODULE_DIR$/lib\" isTestSource=\"false\" />\n"
                                           "      <sourceFolder url=\"file://$MODULE_DIR$/test\" isTestSource=\"true\" />\n"
                                           "      <excludeFolder url=\"file://$MODULE_DIR$/.dart_tool\" />\n"
                                           "      <excludeFolder url=\"file://$MODULE_DIR$/build\" />\n"
                                           "    </content>\n"
                                           "    <orderEntry type=\"sourceFolder\" forTests=\"false\" />\n"
                                           "  </component>\n"
                                           "</module>\n"));
    }
    const QString idea = folder + QStringLiteral("/.idea");
    QDir().mkpath(idea);
    const QString modulesPath = idea + QStringLiteral("/modules.xml");
    if (QFileInfo::exists(modulesPath) || QFileInfo(modulesPath).isSymLink())
        return;
    // Both places marked %1 are filled by the one arg() call, so fileurl and filepath name the
    // same module file.
    const QString modules = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<project version=\"4\">\n"
                                           "  <component name=\"ProjectModuleManager\">\n"
                                           "    <modules>\n"
                                           "      <module fileurl=\"file://$PROJECT_DIR$/%1\" filepath=\"$PROJECT_DIR$/%1\" />\n"
                                           "    </modules>\n"
                                           "  </component>\n"
                                           "</project>\n")
                                .arg(moduleFile);
    writeFileAtomically(modulesPath, modules.toUtf8());
}

// Brings the bundled packages, the pubspec and the project files into a buildable state, then
// fetches packages if something changed. A folder without a pubspec is left alone. It works on
// what is on disk, so the project's files must have been written before.
QCoro::Task<void> ProjectExportHelper::repairVendoredScaffold(QString folder)
{
    const QString pubspec = folder + QLatin1Char('/') + kExportPubspec;
    if (!QFileInfo(folder).isDir() || !QFileInfo(pubspec).isFile())
        co_return;
    bool changed = false;
    // The default pubspec refers to folders such as packages/get_storage by path, and pub can
    // resolve those only when the folders are there. The copying therefore comes before pub get.
    if (FlutterProjectTemplateHelper::vendoredPackagesNeedRepair(folder)) {
        QCoro::Task<int> copying = FlutterProjectTemplateHelper::materializeVendoredPackages(folder);
        co_await std::move(copying);
        changed = true;
    }
    const std::optional<QString> text = readExportText(pubspec);
    if (!text)
        throw OrvaneError(QStringLiteral("export_read_failed: ") + pubspec);
    const QString repaired = _ensureScaffoldPubspecDepsContent(*text);
    if (repaired != *text) {
        writeFileAtomically(pubspec, repaired.toUtf8());
        changed = true;
    }
    QCoro::Task<FlutterFirstBuildSmokeReport> repairing = FlutterFirstBuildSmokeHelper::repairProject(folder);
    const FlutterFirstBuildSmokeReport fixed = co_await std::move(repairing);
    // With nothing altered by any of the three repairs, pub get is not run from here.
    if (!fixed.hasChanges() && !changed)
        co_return;
    const QString prefix = QStringLiteral("ProjectExportHelper: repair pub get skipped — ");
    co_await runExportPubGet(folder, prefix);
}

// Performs one complete Flutter export into the given folder and throws when a step fails.
// exportProject may call it again with the same folder, so the steps have to cope with files left
// by an earlier attempt.
QCoro::Task<ProjectExportResult> ProjectExportHelper::_exportProjectOnce(QString folder, QList<FileModel> files,
                                                                         QString packageName, QString projectName,
                                                                         QString typeId)
{
    const QString package = DartPackageNameHelper::sanitize(packageName, QStringLiteral("my_app"));
    if (!QDir().mkpath(folder))
        throw OrvaneError(QStringLiteral("export_write_failed: cannot create ") + folder);
    // The Flutter scaffold comes first so that the project's own files, written afterwards,
    // replace generated ones at the same path. A false result does not stop the export; it is
    // passed on in the result and changes the closing message.
    const bool fullFlutter = co_await FlutterProjectScaffoldHelper::ensureFlutterProject(package, folder);
    if (fullFlutter)
        FlutterMacosNetworkEntitlementsHelper::ensureOutboundNetwork(folder);

    // Asks whether the project brought a root pubspec, not whether one is on disk. Without one the
    // default text is written, replacing a pubspec the scaffold may have generated.
    const bool hasPubspec = std::any_of(files.cbegin(), files.cend(), [](const FileModel &file) {
        return exportRelativePath(file.path) == kExportPubspec;
    });
    int count = writeExportedFiles(folder, files, package);
    if (!hasPubspec) {
        writeFileAtomically(folder + QLatin1Char('/') + kExportPubspec, defaultPubspecYaml(package, typeId).toUtf8());
        ++count;
    }
    // Runs once a pubspec is certain to have been handled, so the name in the file and the imports
    // agree before packages are fetched.
    _repairPubspecName(package, folder);
    for (const QString &sub : flutterSourceFolders())
        QDir().mkpath(folder + QLatin1Char('/') + sub);
    // The default pubspec declares assets/logo/ as an asset folder, so it has to exist even when
    // the project has no logo.
    QDir().mkpath(folder + QStringLiteral("/assets/logo"));
    co_await repairVendoredScaffold(folder);
    // An empty list means a new project, which gets the starter files on top of the scaffold.
    // Their number is added to the count, whereas the result of the Firebase step is not.
    if (files.isEmpty()) {
        QCoro::Task<int> bootstrap = FlutterProjectTemplateHelper::materializeBootstrap(package, folder, typeId);
        count += co_await std::move(bootstrap);
        QCoro::Task<int> regions = FlutterFirebaseDeferredHelper::syncToLocalLink(folder);
        co_await std::move(regions);
    }
    co_await FlutterSceneGpuEnableHelper::applyIfNeeded(folder, typeId);
    const QString pubGetPrefix = QStringLiteral("ProjectExportHelper: pub get skipped — ");
    // This run does not depend on changes, unlike the one inside repairVendoredScaffold, and it
    // comes after the starter files and the scene step so that it sees the final pubspec.
    co_await runExportPubGet(folder, pubGetPrefix);
    _ensureIntelliJProjectFiles(package, folder);
    const bool readme = co_await AiProjectReadmeHelper::ensureOnDisk(package, projectName, folder, typeId);
    if (readme)
        ++count;
    // The count is filled in first, then the three strings in a single arg() call. That way a "%3"
    // inside a folder name is kept as text and not taken for a placeholder.
    log(QStringLiteral("ProjectExportHelper: exported %1 files to %2 (fullFlutter=%3, package=%4)")
            .arg(count)
            .arg(folder, fullFlutter ? QStringLiteral("true") : QStringLiteral("false"), package));
    // The count covers exported files, a default pubspec, starter files and a new README. Scaffold
    // output and editor files are not included, so the folder can hold more files than the message
    // says.
    co_return ProjectExportResult{folder, count, fullFlutter};
}

// Tries the export at most twice. Errors of an attempt are logged instead of thrown, and the
// caller gets nullopt once both have failed.
QCoro::Task<std::optional<ProjectExportResult>> ProjectExportHelper::exportProject(
    QList<FileModel> files, QString packageName, QString projectName, QString typeId, ProjectExportLocation location,
    std::optional<QString> exportParentFolder)
{
    // A second attempt writes into the folder of the first, so one failed
    // attempt never leaves a half-written "my_app" next to "my_app_2".
    std::optional<QString> folder;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        std::optional<ProjectExportResult> result;
        QString failure;
        try {
            // The folder stays unset only if resolving it failed. The second attempt then resolves
            // it again, after clearCachedRoots has run.
            if (!folder) {
                const QString resolved = co_await _exportFolderFor(location, exportParentFolder, projectName);
                folder = resolved;
            }
            result = co_await _exportProjectOnce(*folder, files, packageName, projectName, typeId);
        } catch (...) {
            failure = errorText(std::current_exception());
        }
        if (result)
            co_return result;
        log(QStringLiteral("ProjectExportHelper.exportProject (attempt %1): %2").arg(attempt).arg(failure));
        clearCachedRoots();
    }
    co_return std::nullopt;
}

// Writes the starter web project and its stack metadata into the folder. keepExisting is false for
// a new project and true when the files fill up an export. The count covers the scaffold files
// actually written, not the metadata.
QCoro::Task<ProjectExportResult> ProjectExportHelper::_writeWebScaffold(QString folder, QString projectName,
                                                                        bool keepExisting)
{
    // The empty entry stands for the export folder itself, which makes this work whether or not
    // the caller has created it.
    for (const QString &sub : {QString(), QStringLiteral("/app"), QStringLiteral("/public")}) {
        if (!QDir().mkpath(folder + sub))
            throw OrvaneError(QStringLiteral("export_write_failed: cannot create ") + folder + sub);
    }
    int count = 0;
    const QList<WebProjectScaffold::File> files = WebProjectScaffold::files(projectName);
    for (const WebProjectScaffold::File &file : files) {
        const std::optional<QString> target = PathConfinement::resolveWriteTarget(folder, file.path);
        if (!target) {
            log(QStringLiteral("ProjectExportHelper: skipped path outside the export folder: ") + file.path);
            continue;
        }
        // Beside an export, what the project brought (its README, its
        // stylesheet) wins over the scaffold's blank version.
        if (keepExisting && QFileInfo::exists(*target))
            continue;
        writeFileAtomically(*target, file.content);
        ++count;
    }
    // The metadata is resolved after the files are in place and is written in both modes, under a
    // fixed type.
    const QString typeId = QStringLiteral("web_premium");
    const OrvaneStackMetaModel meta = OrvaneStackMetaHelper::resolve(folder, typeId);
    co_await OrvaneStackMetaHelper::write(meta, folder);
    co_return ProjectExportResult{folder, count, false};
}

// Creates a web project from the scaffold alone. There is no second attempt here: a failure is
// thrown to the caller.
QCoro::Task<ProjectExportResult> ProjectExportHelper::createWebProject(std::optional<QString> exportParentFolder,
                                                                       ProjectExportLocation location,
                                                                       QString projectName)
{
    const QString folder = co_await _exportFolderFor(location, exportParentFolder, projectName);
    QCoro::Task<ProjectExportResult> task = _writeWebScaffold(folder, projectName, false);
    const ProjectExportResult result = co_await std::move(task);
    co_return result;
}

// Writes the project's web files and adds the scaffold only when no known entry file is there. The
// optional always holds a value on return, since failures are thrown and not turned into nullopt
// as in exportProject.
QCoro::Task<std::optional<ProjectExportResult>> ProjectExportHelper::exportWebProject(
    QList<FileModel> files, QString projectName, ProjectExportLocation location,
    std::optional<QString> exportParentFolder)
{
    const QString folder = co_await _exportFolderFor(location, exportParentFolder, projectName);
    int count = writeExportedFiles(folder, files, QString());
    static const QStringList entryFiles{"index.html", "package.json", "app/page.tsx", "app/layout.tsx"};
    // Checks the disk and not the list, so a file that was filtered out or skipped does not count.
    // One of the four is enough: a package.json alone keeps the scaffold away.
    const bool hasEntry = std::any_of(entryFiles.cbegin(), entryFiles.cend(), [&folder](const QString &path) {
        return QFileInfo::exists(folder + QLatin1Char('/') + path);
    });
    if (!hasEntry) {
        const ProjectExportResult scaffold = co_await _writeWebScaffold(folder, projectName, true);
        // Only scaffold files that were really added are counted: 3 project files and 5 new
        // scaffold files give 8, and a scaffold file skipped because the project has its own is
        // not counted twice.
        count += scaffold.fileCount;
    }
    co_return ProjectExportResult{folder, count, false};
}

// Fixes the location to documents. A blank parentFolder is still accepted and leads to the
// documents root in _exportFolderFor.
QCoro::Task<std::optional<ProjectExportResult>> ProjectExportHelper::exportProjectToDocuments(
    QString parentFolder, QList<FileModel> files, QString packageName, QString projectName, QString typeId)
{
    const std::optional<QString> parent = parentFolder;
    QCoro::Task<std::optional<ProjectExportResult>> task =
        exportProject(files, packageName, projectName, typeId, ProjectExportLocation::documents, parent);
    co_return co_await std::move(task);
}

// Goes through the normal export with no files. The empty list is what makes _exportProjectOnce
// write the default pubspec and the starter files.
QCoro::Task<std::optional<ProjectExportResult>> ProjectExportHelper::createFlutterProjectToDocuments(
    QString parentFolder, QString packageName, QString projectName, QString typeId)
{
    const QList<FileModel> none;
    QCoro::Task<std::optional<ProjectExportResult>> task =
        exportProjectToDocuments(parentFolder, none, packageName, projectName, typeId);
    co_return co_await std::move(task);
}

// Web counterpart of exportProjectToDocuments. It takes no package name or type, because the web
// export uses neither.
QCoro::Task<std::optional<ProjectExportResult>> ProjectExportHelper::exportWebProjectToDocuments(
    QString parentFolder, QList<FileModel> files, QString projectName)
{
    const std::optional<QString> parent = parentFolder;
    QCoro::Task<std::optional<ProjectExportResult>> task =
        exportWebProject(files, projectName, ProjectExportLocation::documents, parent);
    co_return co_await std::move(task);
}

// Wraps the plain result in an optional so the four entry points share one return type. It never
// returns nullopt: a failure arrives as an exception, which exportActiveProject catches.
QCoro::Task<std::optional<ProjectExportResult>> ProjectExportHelper::createWebProjectToDocuments(QString parentFolder,
                                                                                                QString projectName)
{
    const std::optional<QString> parent = parentFolder;
    QCoro::Task<ProjectExportResult> task = createWebProject(parent, ProjectExportLocation::documents, projectName);
    const ProjectExportResult result = co_await std::move(task);
    co_return result;
}

} // namespace orvane
