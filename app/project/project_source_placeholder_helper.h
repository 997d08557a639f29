#pragma once

#include "app/ai/model/ai_project_records.h"

#include <QList>
#include <QString>

#include <functional>

namespace orvane {

// Tutorial placeholders left in a project's sources (YOUR_API_KEY,
// placeholder addresses), each as a diagnostic with a fix hint.
class ProjectSourcePlaceholderHelper {
public:
    using Scanner = std::function<QList<AnalyzerDiagnosticModel>(const QString &projectRoot)>;

    // The empty list for a blank root or a folder that does not exist, and
    // while no scanner is installed.
    static QList<AnalyzerDiagnosticModel> scan(const QString &projectRoot);
    // Installs the scanner (tests install fakes); an empty function removes it.
    static void setScanner(Scanner scanner);
};

} // namespace orvane
