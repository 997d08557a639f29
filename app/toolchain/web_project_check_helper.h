#pragma once

#include "app/ai/model/ai_project_records.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

// Tells web project folders apart and runs their check.
class WebProjectCheckHelper {
public:
    using Check = std::function<QCoro::Task<QList<AnalyzerDiagnosticModel>>(QString projectRoot)>;

    // No "pubspec.yaml", and either an "index.html" or a "package.json" with
    // an app/ or pages/ folder or a Next.js configuration file. False for a
    // folder that does not exist.
    static bool isWebProjectRoot(const QString &folder);

    // The check's diagnostics in the analyzer's form. Fails with
    // "web_check_unavailable" until the toolchain installs its check.
    static QCoro::Task<QList<AnalyzerDiagnosticModel>> checkProject(QString projectRoot);
    // Installs the check (tests install fakes); an empty function removes it.
    static void setCheck(Check check);
};

} // namespace orvane
