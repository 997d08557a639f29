#include "app/firebase/connect/flutter_firebase_deferred_helper.h"

namespace orvane {
namespace {

FlutterFirebaseDeferredHelper::Sync &installedFirebaseRegionSync()
{
    static FlutterFirebaseDeferredHelper::Sync sync;
    return sync;
}

} // namespace

void FlutterFirebaseDeferredHelper::syncToLocalLink(const QString &projectFolder)
{
    if (installedFirebaseRegionSync())
        installedFirebaseRegionSync()(projectFolder);
}

void FlutterFirebaseDeferredHelper::setSync(Sync sync)
{
    installedFirebaseRegionSync() = std::move(sync);
}

bool FlutterFirebaseDeferredHelper::hasSync() { return bool(installedFirebaseRegionSync()); }

} // namespace orvane
