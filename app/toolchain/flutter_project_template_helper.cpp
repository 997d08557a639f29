/*
 * Writes the starting files of a generated Flutter project from bundled templates.
 * materializeBootstrap first writes the vendored packages, then goes through the tiered assets of
 * the project type: each gets a project path from its asset name, its text is loaded, its package
 * imports are renamed and the file is written atomically. Files already in the project are
 * replaced only when the stale checks recognise an outdated or demo version, whereas vendored
 * package files are overwritten on every run. A failing file is logged and skipped, and the counts
 * returned cover successful writes only.
 */
#include "app/toolchain/flutter_project_template_helper.h"

#include "app/core/app_container.h"
#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/project_type.h"
#include "app/toolchain/flutter_first_build_smoke_helper.h"
#include "app/toolchain/get_storage_wasm_compat_helper.h"
#include "app/toolchain/skill_assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvane {

namespace {

const QString kTemplatePrefix = QStringLiteral("FlutterProjectTemplateHelper: ");
const QString kBootstrapAssets = QStringLiteral("assets/scaffold/bootstrap/");
// _diskPathForTemplateAsset looks for the "/templates/" in this path to find the target. Both
// asset prefixes end in a slash because names are appended to them directly.
const QString kLoginHelperAssets = QStringLiteral("assets/skills/flutter/app/templates/utils/helper/");

// (asset below kBootstrapAssets, project path).
const QList<QPair<QString, QString>> &vendoredPackageFiles()
{
    // Targets are spelled out here because these assets do not go through
    // _diskPathForTemplateAsset. A file missing from this table is not written, and the files
    // vendoredPackagesNeedRepair looks for must stay in it, or a repair could not satisfy that
    // check.
    static const QList<QPair<QString, QString>> files{
        {"bmprogresshud/pubspec.yaml", "packages/bmprogresshud/pubspec.yaml"},
        {"bmprogresshud/bmprogresshud.dart.txt", "packages/bmprogresshud/lib/bmprogresshud.dart"},
        {"bmprogresshud/progresshud.dart.txt", "packages/bmprogresshud/lib/progresshud.dart"},
        {"bmprogresshud/circle_progressbar.dart.txt", "packages/bmprogresshud/lib/circle_progressbar.dart"},
        {"internet_connection_checker/pubspec.yaml", "packages/internet_connection_checker/pubspec.yaml"},
        {"internet_connection_checker/internet_connection_checker.dart.txt",
         "packages/internet_connection_checker/lib/internet_connection_checker.dart"},
        {"internet_connection_checker/internet_connection.dart.txt",
         "packages/internet_connection_checker/lib/internet_connection.dart"},
        {"internet_connection_checker/status_enum.dart.txt", "packages/internet_connection_checker/lib/status_enum.dart"},
        {"internet_connection_checker/address_check_options.dart.txt",
         "packages/internet_connection_checker/lib/address_check_options.dart"},
        {"internet_connection_checker/address_check_result.dart.txt",
         "packages/internet_connection_checker/lib/address_check_result.dart"},
        {"get_storage/pubspec.yaml", "packages/get_storage/pubspec.yaml"},
        {"get_storage/LICENSE", "packages/get_storage/LICENSE"},
        {"get_storage/get_storage.dart.txt", "packages/get_storage/lib/get_storage.dart"},
        {"get_storage/src/storage_impl.dart.txt", "packages/get_storage/lib/src/storage_impl.dart"},
        {"get_storage/src/value.dart.txt", "packages/get_storage/lib/src/value.dart"},
        {"get_storage/src/read_write_value.dart.txt", "packages/get_storage/lib/src/read_write_value.dart"},
        {"get_storage/src/storage/io.dart.txt", "packages/get_storage/lib/src/storage/io.dart"},
        {"get_storage/src/storage/html.dart.txt", "packages/get_storage/lib/src/storage/html.dart"},
    };
    return files;
}

// No value means the file could not be opened; an empty file gives an empty string. Qt resource
// paths starting with ":/" work as well.
std::optional<QString> readTemplateFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

bool holdsAnyOf(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (text.contains(QLatin1String(needle)))
            return true;
    }
    return false;
}

} // namespace

// Maps an asset to its place in the project by the part after the first "/templates/". An asset
// ending in "/templates/utils/helper/google_sign_in_helper.dart.txt" becomes
// "lib/utils/helper/google_sign_in_helper.dart", while names under "test/" keep their folder
// without "lib/". No value means the asset has no place in the project.
std::optional<QString> FlutterProjectTemplateHelper::_diskPathForTemplateAsset(const QString &assetPath)
{
    const QString marker = QStringLiteral("/templates/");
    const qsizetype at = assetPath.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const QString name = assetPath.mid(at + marker.size());
    if (name == QLatin1String("remoteconfig.template.json.txt"))
        return QStringLiteral("remoteconfig.template.json");
    // The exact names have to be tested before the general rule, which would turn this one into
    // "lib/hook/build.dart".
    if (name == QLatin1String("hook/build.dart.txt"))
        return QStringLiteral("hook/build.dart");
    if (name == QLatin1String("tool/author_glb.py.txt"))
        return QStringLiteral("tool/author_glb.py");
    if (!name.endsWith(QLatin1String(".dart.txt")))
        return std::nullopt;
    // Drops the four characters of ".txt", leaving the ".dart" name.
    const QString source = name.chopped(4);
    if (name.startsWith(QLatin1String("test/")))
        return source;
    return QStringLiteral("lib/") + source;
}

QString FlutterProjectTemplateHelper::_substituteTemplateContent(const QString &text, const QString &packageName)
{
    QString out = text;
    const QString to = QStringLiteral("package:") + packageName + QLatin1Char('/');
    // The slash after the name makes each match a whole one: "package:orvane_game/" does not hit
    // "package:orvane_game_3d/". With the package name "shop", "package:my_app/main.dart" becomes
    // "package:shop/main.dart"; a bare "my_app" elsewhere in the text is not touched.
    for (const char *placeholder : {"my_app", "orvane_app", "orvane_game", "orvane_game_3d"})
        out.replace(QStringLiteral("package:") + QLatin1String(placeholder) + QLatin1Char('/'), to);
    return out;
}

// Takes the first source that can be read: the Qt resources, the current folder, the program's
// folder and its parents, and last the SkillAssets port. What that port throws passes through to
// the callers' loops, which log it and go on.
QCoro::Task<QString> FlutterProjectTemplateHelper::_loadBootstrapTemplateString(QString assetPath)
{
    const QString path = QDir::fromNativeSeparators(assetPath.trimmed());
    if (const std::optional<QString> bundled = readTemplateFile(QStringLiteral(":/") + path))
        co_return *bundled;
    QStringList folders{QDir::currentPath()};
    QDir program(QCoreApplication::applicationDirPath());
    folders.append(program.absolutePath());
    // Adds at most five parents, fewer when cdUp fails on the way, so a program started from deep
    // inside a build folder still finds the assets above it.
    for (int up = 0; up < 5 && program.cdUp(); ++up)
        folders.append(program.absolutePath());
    for (const QString &folder : folders) {
        if (const std::optional<QString> text = readTemplateFile(QDir(folder).filePath(path)))
            co_return *text;
    }
    SkillAssets &skills = appContainer().port<SkillAssets>();
    if (path.startsWith(QLatin1String("assets/skills/"))) {
        QCoro::Task<std::optional<QString>> searching = skills.loadFromRepoFilesystem(path);
        const std::optional<QString> found = co_await std::move(searching);
        if (found)
            co_return *found;
    }
    QCoro::Task<QString> loading = skills.loadString(path);
    const QString text = co_await std::move(loading);
    co_return text;
}

// The text is loaded in full before the target is touched, so a failed load leaves an existing
// file as it was.
QCoro::Task<void> FlutterProjectTemplateHelper::_writeTemplate(QString assetPath, QString target, QString packageName)
{
    QCoro::Task<QString> loading = _loadBootstrapTemplateString(assetPath);
    const QString text = co_await std::move(loading);
    writeFileAtomically(target, _substituteTemplateContent(text, packageName).toUtf8());
}

QCoro::Task<int> FlutterProjectTemplateHelper::materializeVendoredPackages(QString folder)
{
    const QString root = QDir::fromNativeSeparators(folder);
    int written = 0;
    // The text is written as loaded, without _substituteTemplateContent, because these packages
    // keep their own names. Each file has its own try block, so one failure costs that file only
    // and lowers the count, which is 18 when all succeed.
    for (const auto &[asset, projectPath] : vendoredPackageFiles()) {
        const QString assetPath = kBootstrapAssets + asset;
        try {
            QCoro::Task<QString> loading = _loadBootstrapTemplateString(assetPath);
            const QString text = co_await std::move(loading);
            writeFileAtomically(root + QLatin1Char('/') + projectPath, text.toUtf8());
            ++written;
        } catch (...) {
            log(kTemplatePrefix + QStringLiteral("skip package ") + assetPath + QStringLiteral(" — ") +
                errorText(std::current_exception()));
        }
    }
    co_return written;
}

bool FlutterProjectTemplateHelper::vendoredPackagesNeedRepair(const QString &folder)
{
    const QString root = QDir::fromNativeSeparators(folder) + QLatin1Char('/');
    const QString html = QStringLiteral("packages/get_storage/lib/src/storage/html.dart");
    // One main file stands for each package, plus the web storage file, whose content is checked
    // below.
    for (const QString &key : {QStringLiteral("packages/bmprogresshud/lib/bmprogresshud.dart"),
                               QStringLiteral("packages/internet_connection_checker/lib/internet_connection_checker.dart"),
                               QStringLiteral("packages/get_storage/lib/get_storage.dart"), html}) {
        if (!QFileInfo::exists(root + key))
            return true;
    }
    // The file can exist and still be outdated: dart:html is not available when Flutter compiles
    // for WebAssembly. A file that cannot be read counts as needing repair.
    const std::optional<QString> text = readTemplateFile(root + html);
    return !text || GetStorageWasmCompatHelper::htmlUsesDartHtml(*text);
}

// Both conditions are needed: a request.dart without the RequestModel class is not the template's
// version, and one with withAuth is already current.
bool FlutterProjectTemplateHelper::isStaleRequestModelDart(const QString &existing)
{
    return existing.contains(QLatin1String("class RequestModel")) && !existing.contains(QLatin1String("void withAuth"));
}

bool FlutterProjectTemplateHelper::isStaleLaunchSplashDart(const QString &existing, const QString &projectPath)
{
    // Any of these widget names marks a current screen, so this test comes first and overrides all
    // the older marks checked below.
    if (holdsAnyOf(existing, {"FirstViewBackgroundWidget", "LoadingGateShellWidget", "SceneLoadingGateWidget"}))
        return false;
    const QString path = QDir::fromNativeSeparators(projectPath);
    if (path == QLatin1String("lib/view/first_view.dart"))
        return existing.contains(QLatin1String("class FirstView")) &&
               holdsAnyOf(existing, {"CustomColors.whiteBlue", "backgroundColor: CustomColors.white", "Icons.videogame_asset"});
    // Both texts must occur, since a progress indicator alone is common in views of any origin.
    if (path == QLatin1String("lib/view/home_view.dart"))
        return existing.contains(QLatin1String("Retry scene")) && existing.contains(QLatin1String("CircularProgressIndicator"));
    static const QStringList loadingViews{"lib/view/loading/loading_view.dart", "lib/view/loading/loading_no_internet_view.dart",
                                          "lib/view/loading/loading_maintenance_view.dart",
                                          "lib/view/loading/loading_old_app_version_view.dart"};
    if (loadingViews.contains(path))
        return existing.contains(QLatin1String("backgroundColor: CustomColors.white"));
    return false;
}

bool FlutterProjectTemplateHelper::shouldReplaceExistingScaffoldFile(const QString &existing, const QString &projectPath)
{
    const QString path = QDir::fromNativeSeparators(projectPath);
    if (path == QLatin1String("lib/remote/request.dart"))
        return isStaleRequestModelDart(existing);
    if (isStaleLaunchSplashDart(existing, path))
        return true;
    if (path == QLatin1String("lib/main.dart") || path == QLatin1String("test/widget_test.dart"))
        return FlutterFirstBuildSmokeHelper::isFlutterCreateDemoDart(existing);
    return false;
}

QCoro::Task<int> FlutterProjectTemplateHelper::materializeBootstrap(QString packageName, QString folder, QString typeId)
{
    const QString root = QDir::fromNativeSeparators(folder);
    QCoro::Task<int> packages = materializeVendoredPackages(root);
    int total = co_await std::move(packages);
    // The Flutter app values are the default for type ids not matched below. skillId selects the
    // assets, while profile only appears in the log line.
    QString skillId = QStringLiteral("flutter_app_skill");
    QString profile = QStringLiteral("flutterApp");
    if (typeId == QLatin1String("flutter_game_3d")) {
        skillId = QStringLiteral("flutter_game_3d_skill");
        profile = QStringLiteral("flutterGame3d");
    } else if (typeId == QLatin1String("flutter_game")) {
        skillId = QStringLiteral("flutter_game_skill");
        profile = QStringLiteral("flutterGame");
    }
    // Assets of other tiers are passed over without a log entry.
    static const QStringList writtenTiers{"bootstrap", "infra", "utils", "ui"};
    const QList<QPair<QString, QString>> assets = appContainer().port<SkillAssets>().tieredAssetsFor(typeId, skillId);
    for (const auto &[tier, asset] : assets) {
        const std::optional<QString> projectPath = _diskPathForTemplateAsset(asset);
        if (!writtenTiers.contains(tier) || !asset.endsWith(QLatin1String(".txt")) || !projectPath)
            continue;
        try {
            const QString target = root + QLatin1Char('/') + *projectPath;
            if (QFileInfo::exists(target)) {
                const std::optional<QString> existing = readTemplateFile(target);
                // Without its text the file cannot be judged stale, so it is not overwritten: the
                // exception lands in the catch below, which logs it and moves on to the next
                // asset.
                if (!existing)
                    throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("cannot read ") + target);
                if (!shouldReplaceExistingScaffoldFile(*existing, *projectPath))
                    continue;
            }
            QCoro::Task<void> writing = _writeTemplate(asset, target, packageName);
            co_await std::move(writing);
            ++total;
        } catch (...) {
            log(kTemplatePrefix + QStringLiteral("skip ") + asset + QStringLiteral(" — ") +
                errorText(std::current_exception()));
        }
    }
    log(kTemplatePrefix + QStringLiteral("wrote %1 bootstrap files (%2, package=%3)").arg(total).arg(profile, packageName));
    // Runs after the loop, when the templates are in place under root. A rewrite adds one to the
    // returned total but not to the number logged above. It is outside the try block, so an
    // exception here ends the call.
    if (ProjectType::fromId(typeId).isFlutterGame()) {
        QCoro::Task<bool> adjusting = appContainer().port<SkillAssets>().applyLiveSignInBoot(root, typeId);
        const bool rewrote = co_await std::move(adjusting);
        if (rewrote)
            ++total;
    }
    co_return total;
}

// Adds the sign-in helpers a project lacks. Unlike materializeBootstrap it keeps an existing file
// whatever its content, so a second run returns 0 once all four are there.
QCoro::Task<int> FlutterProjectTemplateHelper::materializeLoginHelpers(QString packageName, QString folder)
{
    const QString root = QDir::fromNativeSeparators(folder);
    int written = 0;
    for (const char *name : {"google_sign_in_helper.dart.txt", "desktop_google_sign_in_helper.dart.txt",
                             "desktop_google_sign_in_io.dart.txt", "desktop_google_sign_in_stub.dart.txt"}) {
        const QString asset = kLoginHelperAssets + QLatin1String(name);
        // The optional is read unchecked, which holds because the prefix contains "/templates/"
        // and the names in this list end in ".dart.txt". A new name has to do the same.
        const QString target = root + QLatin1Char('/') + *_diskPathForTemplateAsset(asset);
        if (QFileInfo::exists(target))
            continue;
        try {
            QCoro::Task<void> writing = _writeTemplate(asset, target, packageName);
            co_await std::move(writing);
            ++written;
        } catch (...) {
            log(kTemplatePrefix + QStringLiteral("skip login helper ") + asset + QStringLiteral(" — ") +
                errorText(std::current_exception()));
        }
    }
    co_return written;
}

} // namespace orvane
