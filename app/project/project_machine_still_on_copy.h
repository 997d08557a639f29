#pragma once

#include "app/project/project_machine_runtime.h"

#include <QString>

#include <optional>

namespace orvane {

enum class ProjectMachineBusyChoice { keep, stop };
enum class ProjectMachineStillOnKind { idle, assistant, build, both, starting, unknown };
enum class ProjectMachineStillOnTone { calm, waiting, caution };

ProjectMachineStillOnTone toneOf(ProjectMachineStillOnKind kind);

// What the user reads when the machine of a project is still on while
// another plan is picked.
struct ProjectMachineStillOnCopy {
    ProjectMachineStillOnKind kind = ProjectMachineStillOnKind::idle;
    ProjectMachineStillOnTone tone = ProjectMachineStillOnTone::calm;
    QString title;
    QString lead;
    QString body;
    QString keepLabel;
    QString stopLabel;

    // None for an offline machine.
    static std::optional<ProjectMachineStillOnCopy> describe(bool busy, const QString &busyKind,
                                                             const QString &runningLabel,
                                                             const std::optional<QString> &targetLabel,
                                                             MachinePresence presence, const QString &projectName);
};

} // namespace orvane
