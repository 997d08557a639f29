/*
 * Turns the gateway's reply into a ProjectMachineRuntime and derives from it what a plan tile
 * shows and what picking a plan would do. The rules depend on their arguments alone, and they
 * treat a machine as running only when it is not offline and its plan is known.
 */
#include "app/project/project_machine_runtime.h"

#include <QHashFunctions>

namespace orvane {

QString machinePresenceLabel(MachinePresence presence)
{
    switch (presence) {
    case MachinePresence::online:
        return QStringLiteral("Online");
    case MachinePresence::processing:
        return QStringLiteral("Processing");
    case MachinePresence::offline:
        break;
    }
    return QStringLiteral("Offline");
}

// Unrecognised input falls back to the quiet value: an unknown status reads as offline, and busy
// is true only for a JSON true, not for a text or a number.
ProjectMachineRuntime ProjectMachineRuntime::parse(const std::optional<Json> &reply)
{
    if (!reply)
        return {};
    ProjectMachineRuntime runtime;
    const Json &status = jsonMember(*reply, "status");
    const QString statusText = status.is_string() ? QString::fromStdString(status.get<std::string>()) : QString();
    if (statusText == QLatin1String("online"))
        runtime.presence = MachinePresence::online;
    else if (statusText == QLatin1String("processing"))
        runtime.presence = MachinePresence::processing;
    // An offline machine keeps an empty plan even if the reply names one, so no plan can pass for
    // the running one.
    if (runtime.presence != MachinePresence::offline && jsonHas(*reply, "plan"))
        runtime.plan = jsonText(*reply, "plan").trimmed();
    runtime.busy = jsonMember(*reply, "busy") == Json(true);
    const Json &kind = jsonMember(*reply, "busyKind");
    runtime.busyKind = kind.is_string() ? QString::fromStdString(kind.get<std::string>()) : QString();
    // Set for an offline answer as well, which separates "the gateway says offline" from "no
    // answer yet".
    runtime.known = true;
    return runtime;
}

// Hashes the same five fields the defaulted comparison uses, so equal runtimes get equal hashes.
size_t qHash(const ProjectMachineRuntime &runtime, size_t seed)
{
    return qHashMulti(seed, runtime.plan, int(runtime.presence), runtime.busy, runtime.busyKind, runtime.known);
}

// During a switch from A to B, tile B shows processing at once, and A does too while it is still
// the running plan; other tiles show offline. Without a switch target, only the running plan's
// tile shows the real presence.
MachinePresence ProjectMachinePresenceHelper::forPlan(const std::optional<QString> &switchFrom,
                                                      const std::optional<QString> &switchTo, const QString &tilePlanId,
                                                      MachinePresence presence, const QString &runningPlan)
{
    const QString to = switchTo.value_or(QString()).trimmed();
    if (!to.isEmpty()) {
        if (tilePlanId == to)
            return MachinePresence::processing;
        const QString from = switchFrom.value_or(QString()).trimmed();
        if (!from.isEmpty() && tilePlanId == from && runningPlan == from && presence != MachinePresence::offline)
            return MachinePresence::processing;
        return MachinePresence::offline;
    }
    if (presence != MachinePresence::offline && !runningPlan.isEmpty() && tilePlanId == runningPlan)
        return presence;
    return MachinePresence::offline;
}

// The order of the tests matters. With A running and B saved, choosing A gives align, and choosing
// B gives ask when busy or replace when idle. With nothing running and B saved, B gives reuse and
// A gives savePlan.
ProjectMachineChoiceKind ProjectMachinePresenceHelper::choose(bool busy, const QString &chosen,
                                                              MachinePresence presence, const QString &runningPlan,
                                                              const QString &savedPlan)
{
    const bool running = presence != MachinePresence::offline && !runningPlan.isEmpty();
    if (running && runningPlan == chosen)
        return savedPlan == chosen ? ProjectMachineChoiceKind::reuse : ProjectMachineChoiceKind::align;
    if (!running && chosen == savedPlan)
        return ProjectMachineChoiceKind::reuse;
    if (running && busy)
        return ProjectMachineChoiceKind::ask;
    return running ? ProjectMachineChoiceKind::replace : ProjectMachineChoiceKind::savePlan;
}

// Both sources can only add work, never cancel it: "build" reported plus local AI work gives
// "both". A reported word outside the three known ones is dropped.
QString ProjectMachinePresenceHelper::mergeBusyKind(const QString &reported, bool localAi, bool localBuild)
{
    const bool ai = reported == QLatin1String("ai") || reported == QLatin1String("both") || localAi;
    const bool build = reported == QLatin1String("build") || reported == QLatin1String("both") || localBuild;
    if (ai && build)
        return QStringLiteral("both");
    if (ai)
        return QStringLiteral("ai");
    if (build)
        return QStringLiteral("build");
    return QString();
}

} // namespace orvane
