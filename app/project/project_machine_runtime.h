#pragma once

#include "app/core/ordered_json.h"

#include <QString>

#include <optional>

namespace orvane {

enum class MachinePresence { online, processing, offline };

QString machinePresenceLabel(MachinePresence presence);

// The state of a project's cloud machine as the gateway last reported it.
struct ProjectMachineRuntime {
    // Empty when the machine is offline or unknown.
    QString plan;
    MachinePresence presence = MachinePresence::offline;
    bool busy = false;
    // "ai", "build", "both" or empty.
    QString busyKind;
    // A gateway answer stands behind the value.
    bool known = false;

    bool isRunning() const { return presence != MachinePresence::offline && !plan.isEmpty(); }
    // The reply of GET "/v1/machine"; none gives the empty runtime.
    static ProjectMachineRuntime parse(const std::optional<Json> &reply);
    friend bool operator==(const ProjectMachineRuntime &, const ProjectMachineRuntime &) = default;
};

size_t qHash(const ProjectMachineRuntime &runtime, size_t seed = 0);

// What choosing a plan means for the machine that may be running.
enum class ProjectMachineChoiceKind { reuse, align, savePlan, replace, ask };

// Pure rules turning a runtime into what views show and what a choice means.
class ProjectMachinePresenceHelper {
public:
    static MachinePresence forPlan(const std::optional<QString> &switchFrom, const std::optional<QString> &switchTo,
                                   const QString &tilePlanId, MachinePresence presence, const QString &runningPlan);
    static ProjectMachineChoiceKind choose(bool busy, const QString &chosen, MachinePresence presence,
                                           const QString &runningPlan, const QString &savedPlan);
    // "both", "ai", "build" or empty.
    static QString mergeBusyKind(const QString &reported, bool localAi, bool localBuild);
};

} // namespace orvane
