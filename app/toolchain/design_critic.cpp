/*
 * Turns a design finding into an analyzer diagnostic; an empty path or fix hint counts as an
 * absent one.
 */
#include "app/toolchain/design_critic.h"

namespace orvane {

AnalyzerDiagnosticModel DesignCraftFinding::toDiagnostic() const
{
    QString text = message;
    if (fixHint && !fixHint->isEmpty())
        text += QStringLiteral(" — ") + *fixHint;
    return AnalyzerDiagnosticModel{path && !path->isEmpty() ? *path : QStringLiteral("design"), 1, 1, text, severity};
}

} // namespace orvane
