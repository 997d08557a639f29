#pragma once

#include "app/ai/model/ai_project_records.h"

#include <QList>
#include <QMap>
#include <QString>

namespace orvane {

// Regular-expression rules over a static site's own scripts, style sheets and
// pages: faults that break pages in practice but that no syntax check sees.
class WebJsSemanticCheckHelper {
public:
    // Appends its findings to `out`. `overrides` maps project-relative paths
    // to texts that stand in for the disk's files.
    static void checkProject(const QMap<QString, QString> &overrides, QList<AnalyzerDiagnosticModel> &out,
                             const QString &projectRoot);

    // 1 plus the line feeds before `offset`; 1 for offsets below 1.
    static qint64 lineNumberAt(const QString &text, qsizetype offset);
};

} // namespace orvane
