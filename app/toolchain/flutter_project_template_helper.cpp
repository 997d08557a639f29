#include "app/toolchain/flutter_project_template_helper.h"

namespace orvane {
namespace {

FlutterProjectTemplateHelper::Bundle &installedTemplateBundle()
{
    static FlutterProjectTemplateHelper::Bundle bundle;
    return bundle;
}

FlutterFirstBuildSmokeHelper::Repair &installedFirstBuildRepair()
{
    static FlutterFirstBuildSmokeHelper::Repair repair;
    return repair;
}

FlutterSceneGpuEnableHelper::Apply &installedSceneGpuApply()
{
    static FlutterSceneGpuEnableHelper::Apply apply;
    return apply;
}

} // namespace

int FlutterProjectTemplateHelper::materializeBootstrap(const QString &packageName, const QString &folder,
                                                       const QString &typeId)
{
    const Bundle &bundle = installedTemplateBundle();
    return bundle.materializeBootstrap ? bundle.materializeBootstrap(packageName, folder, typeId) : 0;
}

bool FlutterProjectTemplateHelper::vendoredPackagesNeedRepair(const QString &folder)
{
    const Bundle &bundle = installedTemplateBundle();
    return bundle.vendoredPackagesNeedRepair && bundle.vendoredPackagesNeedRepair(folder);
}

int FlutterProjectTemplateHelper::materializeVendoredPackages(const QString &folder)
{
    const Bundle &bundle = installedTemplateBundle();
    return bundle.materializeVendoredPackages ? bundle.materializeVendoredPackages(folder) : 0;
}

void FlutterProjectTemplateHelper::setBundle(Bundle bundle)
{
    installedTemplateBundle() = std::move(bundle);
}

QStringList FlutterFirstBuildSmokeHelper::repairProject(const QString &folder)
{
    return installedFirstBuildRepair() ? installedFirstBuildRepair()(folder) : QStringList();
}

void FlutterFirstBuildSmokeHelper::setRepair(Repair repair)
{
    installedFirstBuildRepair() = std::move(repair);
}

void FlutterSceneGpuEnableHelper::applyIfNeeded(const QString &folder, const QString &typeId)
{
    if (typeId == QLatin1String("flutter_game_3d") && installedSceneGpuApply())
        installedSceneGpuApply()(folder);
}

void FlutterSceneGpuEnableHelper::setApply(Apply apply)
{
    installedSceneGpuApply() = std::move(apply);
}

} // namespace orvane
