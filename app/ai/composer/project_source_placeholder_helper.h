#pragma once

#include "app/ai/model/ai_project_records.h"

#include <QList>
#include <QString>

namespace orvane {

// Tutorial placeholders left in a project's sources (YOUR_API_KEY,
// placeholder addresses, pasted database URLs), each reported as an error
// diagnostic with a fix hint. Reads only local files and never follows a
// link; comment lines are not scanned.
class ProjectSourcePlaceholderHelper {
public:
    static constexpr int kMaxFindings = 24;

    // Findings in the order of the files as listed and of their lines; the
    // empty list for a blank path, a cloud root or a folder that does not
    // exist. Synchronous.
    static QList<AnalyzerDiagnosticModel> scan(const QString &projectRoot);
    // The findings of one file's text, at most `limit`.
    static QList<AnalyzerDiagnosticModel> scanText(const QString &relativePath, const QString &text, int limit);
    // Whether a project-relative path is a source file the scan reads.
    static bool _shouldScanPath(const QString &relativePath, bool webProject);
};

} // namespace orvane
