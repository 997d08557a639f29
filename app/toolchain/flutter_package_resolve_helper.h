#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// Fetches a Flutter project's packages when it is opened in the editor and
// they were never resolved, so the analyzer sees its imports.
class FlutterPackageResolveHelper {
public:
    // "pubspec.yaml" without ".dart_tool/package_config.json".
    static bool needsPubGetOnOpen(const QString &folder);
    // True when the packages are resolved afterwards; never fails.
    static QCoro::Task<bool> ensureResolvedForEditor(QString folder);
};

} // namespace orvane
