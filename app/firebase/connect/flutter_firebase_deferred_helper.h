#pragma once

#include <QString>

#include <functional>

namespace orvane {

// The Firebase code regions of a generated Flutter project, switched on or
// off to match the project's local Firebase link. The connect workflow
// installs the rewrite; until it does, a project keeps its regions as the
// templates wrote them.
class FlutterFirebaseDeferredHelper {
public:
    using Sync = std::function<void(const QString &projectFolder)>;
    static void syncToLocalLink(const QString &projectFolder);
    static void setSync(Sync sync);
    static bool hasSync();
};

} // namespace orvane
