#pragma once

#include "app/ai/model/ai_project_records.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace orvane {

// One finding of the rule-based design critic.
struct DesignCraftFinding {
    // Project-relative; none for a finding about the whole design.
    std::optional<QString> path;
    QString message;
    std::optional<QString> fixHint;
    // "error" or "warning".
    QString severity;

    // At the path's line 1 ("design" for the whole design), the fix after
    // the message.
    AnalyzerDiagnosticModel toDiagnostic() const;
};

// The design workbench's rule-based critic, which the web project checks
// run. Registered at start-up.
class DesignCritic {
public:
    static constexpr const char *portName = "DesignCritic";

    virtual ~DesignCritic() = default;

    // The critic chosen by the project type over the project's sources;
    // `overrides` maps project-relative paths to texts that replace the disk's.
    virtual QList<DesignCraftFinding> reviewProject(const QMap<QString, QString> &overrides, const QString &folder,
                                                    const QString &typeId) = 0;
    // Every collected source of the project joined with line feeds.
    virtual QString collectSourcesText(const QMap<QString, QString> &overrides, const QString &folder,
                                       const QString &typeId) = 0;
};

} // namespace orvane
