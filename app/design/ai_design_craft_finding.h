#pragma once

#include "app/ai/model/ai_project_records.h"
#include "app/toolchain/design_critic.h"

#include <QString>

namespace orvane {

// One fault the design critic reports: an immutable value.
struct AiDesignCraftFinding {
    // Short label of the rubric area ("typography", "3D world", ...).
    QString area;
    QString message;
    // "error" or "warning".
    QString severity;
    // "" when the rule gives none.
    QString fix;
    // Project-relative; "" for a finding about the project as a whole.
    QString path;

    // The form the web project check hands to the toolchain.
    DesignCraftFinding toCraftFinding() const;
    AnalyzerDiagnosticModel toDiagnostic() const;

    friend bool operator==(const AiDesignCraftFinding &, const AiDesignCraftFinding &) = default;
};

} // namespace orvane
