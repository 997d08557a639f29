#pragma once

#include "app/ai/model/ai_project_records.h"

#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class DesignCritic;
class ToolchainIdePort;

// What the web check's background worker is handed. The services are read
// on the calling thread: they live for the process and the worker must not
// reach the registry itself.
struct WebProjectCheckIsolateArgs {
    QString projectRoot;
    // Project-relative path to the text that replaces the disk's; empty
    // counts as none.
    QMap<QString, QString> overrides;
    ToolchainIdePort *ide = nullptr;
    DesignCritic *critic = nullptr;
};

// Tells web project folders apart and runs their check.
class WebProjectCheckHelper {
public:
    // No "pubspec.yaml", and either an "index.html" or a "package.json" with
    // an app/ or pages/ folder or a Next.js configuration file. False for a
    // folder that does not exist.
    static bool isWebProjectRoot(const QString &folder);

    // The whole check on a background worker; when that fails it runs once
    // more on the calling thread, whose failure reaches the caller.
    static QCoro::Task<QList<AnalyzerDiagnosticModel>> checkProject(QString projectRoot);
    // The whole check on the calling thread, with the registered services.
    static QCoro::Task<QList<AnalyzerDiagnosticModel>> checkProjectOnCurrentIsolate(
        std::optional<QMap<QString, QString>> overrides, QString projectRoot);

private:
    friend QCoro::Task<QList<AnalyzerDiagnosticModel>> webProjectCheckOnIsolate(WebProjectCheckIsolateArgs args);

    static void checkNextAppEntry(const QString &root, QList<AnalyzerDiagnosticModel> &out);
    static void checkImportMaps(const QString &root, QList<AnalyzerDiagnosticModel> &out);
    static void checkHorizontalPageScrollRisks(const QString &root, QList<AnalyzerDiagnosticModel> &out);
    static void checkPackageJson(const QString &root, bool next, QList<AnalyzerDiagnosticModel> &out);
    static void checkMarketingCraft(DesignCritic &critic, const QMap<QString, QString> &overrides,
                                    const QString &root, QList<AnalyzerDiagnosticModel> &out);
    static void checkScrollWorldConfigAssets(const QString &root, bool blankCanvas,
                                             QList<AnalyzerDiagnosticModel> &out);
    static QCoro::Task<void> checkSourceSyntax(ToolchainIdePort &ide, QString root,
                                               QList<AnalyzerDiagnosticModel> &out);
    static QString readProjectTypeId(const QString &root);
};

// The background worker's entry.
QCoro::Task<QList<AnalyzerDiagnosticModel>> webProjectCheckOnIsolate(WebProjectCheckIsolateArgs args);

} // namespace orvane
