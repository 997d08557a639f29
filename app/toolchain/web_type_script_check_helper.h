#pragma once

#include "app/ai/model/ai_project_records.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// Type-checks a web project with the compiler the project installed itself
// and turns its error lines into analyzer diagnostics. Every failure (no
// compiler, a start failure, the time limit) gives the empty list.
class WebTypeScriptCheckHelper {
public:
    static constexpr qint64 kCompileTimeoutMs = 120000;
    // A repeated check of an unchanged project within this reuses the last
    // result.
    static constexpr qint64 kCacheMs = 2000;

    // The folder holds a "tsconfig.json" file.
    static bool isTypeScriptProject(const QString &projectRoot);
    // A TypeScript project that is a Next.js project or has a .ts or .tsx
    // file outside node_modules and .next.
    static bool shouldRunForProject(const QString &projectRoot);
    // The last result is kept per thread: a check on a fresh worker starts
    // without one.
    static QCoro::Task<QList<AnalyzerDiagnosticModel>> checkProject(QString projectRoot);
    // Compiler lines and Next.js build lines, in output order; all "error".
    static QList<AnalyzerDiagnosticModel> parseCompilerOutput(const QString &text);
};

} // namespace orvane
