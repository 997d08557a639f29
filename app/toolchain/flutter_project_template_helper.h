#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// Writes a generated Flutter project's template sources, its three local
// packages ("packages/bmprogresshud", "packages/internet_connection_checker",
// "packages/get_storage") and its Google sign-in sources. Per-file failures
// are logged and skipped; the operations answer how many files they wrote.
class FlutterProjectTemplateHelper {
public:
    static QCoro::Task<int> materializeVendoredPackages(QString folder);
    // A key file of the local packages is missing, unreadable, or the
    // storage package still imports the old browser library.
    static bool vendoredPackagesNeedRepair(const QString &folder);
    // The local packages, then the type's template sources; an existing file
    // is replaced only while it is still stock output.
    static QCoro::Task<int> materializeBootstrap(QString packageName, QString folder, QString typeId);
    // The four sign-in sources, where missing.
    static QCoro::Task<int> materializeLoginHelpers(QString packageName, QString folder);
    static bool shouldReplaceExistingScaffoldFile(const QString &existing, const QString &projectPath);
    static bool isStaleLaunchSplashDart(const QString &existing, const QString &projectPath);
    static bool isStaleRequestModelDart(const QString &existing);

    // The project path a template asset is written to, or none.
    static std::optional<QString> _diskPathForTemplateAsset(const QString &assetPath);
    // The placeholder package names in imports become the project's.
    static QString _substituteTemplateContent(const QString &text, const QString &packageName);
    // The program's resources, then disk (the working folder, the program's
    // folder and five of its ancestors, the skill loader's disk search), then
    // the skill loader; fails when none has it.
    static QCoro::Task<QString> _loadBootstrapTemplateString(QString assetPath);

private:
    // Loads the asset, puts the package name into its imports and writes it.
    static QCoro::Task<void> _writeTemplate(QString assetPath, QString target, QString packageName);
};

} // namespace orvane
