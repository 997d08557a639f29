#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace orvane {

// The toolchain's template bundle: the three local packages every generated
// Flutter project depends on, the starter files of each project type and the
// first-build repairs. The bundle itself is installed at start-up; until it
// is, nothing is written and nothing is reported as needing repair.
class FlutterProjectTemplateHelper {
public:
    struct Bundle {
        // Number of files written.
        std::function<int(const QString &packageName, const QString &folder, const QString &typeId)> materializeBootstrap;
        std::function<bool(const QString &folder)> vendoredPackagesNeedRepair;
        std::function<int(const QString &folder)> materializeVendoredPackages;
    };

    // The local packages, then the type's starter files (files the user has
    // changed stay); the number of files written.
    static int materializeBootstrap(const QString &packageName, const QString &folder, const QString &typeId);
    // A file of "packages/bmprogresshud", "packages/internet_connection_checker"
    // or "packages/get_storage" is missing or outdated.
    static bool vendoredPackagesNeedRepair(const QString &folder);
    static int materializeVendoredPackages(const QString &folder);

    static void setBundle(Bundle bundle);
};

// Repairs of a freshly generated Flutter project that would otherwise fail
// its first build (web-unsafe storage helper, the demo widget test).
class FlutterFirstBuildSmokeHelper {
public:
    using Repair = std::function<QStringList(const QString &folder)>;
    // The project-relative paths of the files it changed.
    static QStringList repairProject(const QString &folder);
    static void setRepair(Repair repair);
};

// GPU settings of the platform projects that the 3D game type needs.
class FlutterSceneGpuEnableHelper {
public:
    using Apply = std::function<void(const QString &folder)>;
    // Only for "flutter_game_3d"; other types are left alone.
    static void applyIfNeeded(const QString &folder, const QString &typeId);
    static void setApply(Apply apply);
};

} // namespace orvane
