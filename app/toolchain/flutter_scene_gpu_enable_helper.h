#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// 3D games render through Flutter's GPU interface, which each platform
// runner must switch on.
class FlutterSceneGpuEnableHelper {
public:
    // Only for "flutter_game_3d"; other types are left alone.
    static QCoro::Task<void> applyIfNeeded(QString folder, QString typeId);
    // The iOS and macOS property lists, the Android manifest and the Windows
    // and Linux runners, each where it exists and lacks the switch.
    static QCoro::Task<void> apply(QString folder);
};

} // namespace orvane
