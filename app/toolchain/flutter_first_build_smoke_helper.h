#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// What repairProject changed: project-relative paths in the order of the
// repairs.
struct FlutterFirstBuildSmokeReport {
    QStringList changedFiles;

    bool hasChanges() const { return !changedFiles.isEmpty(); }
};

// Brings a generated project on disk up to date before its first build: the
// web-safe storage class, the storage test and the app's boot test in place
// of the "flutter create" demo test. File errors reach the caller.
class FlutterFirstBuildSmokeHelper {
public:
    static QCoro::Task<FlutterFirstBuildSmokeReport> repairProject(QString folder);
    static QString widgetTestSource(const QString &packageName);
    static QString storageTestSource(const QString &packageName);
    // The stock "flutter create" counter demo.
    static bool isFlutterCreateDemoDart(const QString &text);
    // The sanitised "name:" of the folder's pubspec.yaml, or none.
    static std::optional<QString> packageNameOf(const QString &folder);
};

} // namespace orvane
