/*
 * Converts a finding to the toolchain's form; an empty path or fix stays unset, and the area label
 * is not carried over.
 */
#include "app/design/ai_design_craft_finding.h"

namespace orvane {

DesignCraftFinding AiDesignCraftFinding::toCraftFinding() const
{
    DesignCraftFinding out;
    if (!path.isEmpty())
        out.path = path;
    out.message = message;
    if (!fix.isEmpty())
        out.fixHint = fix;
    out.severity = severity;
    return out;
}

AnalyzerDiagnosticModel AiDesignCraftFinding::toDiagnostic() const
{
    return toCraftFinding().toDiagnostic();
}

} // namespace orvane
