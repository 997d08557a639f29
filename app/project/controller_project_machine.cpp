/*
 * Changes the machine plan of a project and tracks what its machine is doing. apply() stores the
 * plan through a backend call, asks the gateway to switch a running machine, then refreshes the
 * dashboard and the runtime; a refused switch writes the previous plan back. Runtime reads go from
 * refreshRuntime() through _loadRuntime() to _storeRuntime(), which also ends an armed switch once
 * the target plan is reported. Coroutines copy m_alive before suspending and check it before they
 * touch members again.
 */
#include "app/project/controller_project_machine.h"

#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "app/workspace/project_machine_plan.h"
#include "app/workspace/workspace_gateway_client.h"

namespace orvane {

namespace {

const QString kNoConnection = QStringLiteral("Could not change this machine. Check your connection.");

// An empty result means the code has no sentence of its own, and _gatewayMessage() then keeps
// looking.
QString machineErrorSentence(const QString &code)
{
    if (code == QLatin1String("machine_busy"))
        return QStringLiteral("This machine is still working.");
    if (code == QLatin1String("machine_checkpoint_failed"))
        return QStringLiteral("Could not save this project before switching machines.");
    return QString();
}

} // namespace

// The helper weighs the expiry date, so the result can differ from the stored plan id. An
// effective "auto" is reported as "free".
QString projectEffectivePlanId(const ProjectModel &project)
{
    const QString id = ProjectMachinePlanHelper::effective(project.machinePlanExpiresAt, project.machinePlanId).id;
    return id == QLatin1String("auto") ? QStringLiteral("free") : id;
}

ControllerProjectMachine::ControllerProjectMachine() : ControllerProjectMachine(Deps{}) {}

ControllerProjectMachine::ControllerProjectMachine(Deps deps) : m_deps(std::move(deps))
{
    // The default captures nothing, so it does not depend on this object staying alive.
    if (!m_deps.setProjectMachine) {
        m_deps.setProjectMachine = [](QString projectId, QString planId) {
            return Services::instance().setProjectMachine(std::move(projectId), std::move(planId));
        };
    }
}

// Suspended coroutines hold their own copy of the pointer and see false at their next check.
ControllerProjectMachine::~ControllerProjectMachine() { *m_alive = false; }

WorkspaceGatewayClient &ControllerProjectMachine::gateway() const
{
    return m_deps.gateway ? *m_deps.gateway : WorkspaceGatewayClient::instance();
}

ControllerProject &ControllerProjectMachine::projectController() const
{
    return m_deps.project ? *m_deps.project : appContainer().read<ControllerProject>();
}

ControllerDashboard &ControllerProjectMachine::dashboard() const
{
    return m_deps.dashboard ? *m_deps.dashboard : appContainer().read<ControllerDashboard>();
}

void ControllerProjectMachine::raisePresence()
{
    // The generation moves before listeners run, so they already read the new number.
    ++m_presenceGeneration;
    notifyListeners();
}

ProjectMachineRuntime ControllerProjectMachine::runtimeFor(const QString &projectId) const
{
    // A project without an entry gets a default runtime. Keys are trimmed ids, hence the trim.
    return _runtimes.value(projectId.trimmed());
}

bool ControllerProjectMachine::switchArmedFor(const QString &projectId) const
{
    // One switch can be armed at a time, for one project, and its id is stored trimmed.
    return _switchingProjectId && *_switchingProjectId == projectId.trimmed();
}

MachinePresence ControllerProjectMachine::presenceForPlan(const QString &planId, const QString &projectId) const
{
    const ProjectMachineRuntime runtime = runtimeFor(projectId);
    const bool armed = switchArmedFor(projectId);
    // The armed plans are passed only for the project being switched, so a switch in one project
    // does not colour the presence of another.
    return ProjectMachinePresenceHelper::forPlan(armed ? _switchFromPlan : std::nullopt,
                                                 armed ? _switchToPlan : std::nullopt, planId, runtime.presence,
                                                 runtime.plan);
}

// Callers for the same project share one read. force skips only the interval test: a forced call
// still joins a read in flight, and a joining caller's hint is not used.
QCoro::Task<ProjectMachineRuntime> ControllerProjectMachine::refreshRuntime(QString rawProjectId, bool force,
                                                                            std::optional<ProjectModel> hint)
{
    const QString projectId = rawProjectId.trimmed();
    if (projectId.isEmpty())
        co_return ProjectMachineRuntime();
    std::shared_ptr<RuntimeOutcome> outcome = _inFlight.value(projectId);
    if (!outcome) {
        if (!force && _lastCheck.contains(projectId)) {
            const bool quick =
                runtimeFor(projectId).presence == MachinePresence::processing || switchArmedFor(projectId);
            const qint64 interval = quick ? busyRefreshIntervalMs : idleRefreshIntervalMs;
            // An age exactly equal to the interval already triggers a new read.
            if (Clock::instance().nowMs() - _lastCheck.value(projectId) < interval)
                co_return runtimeFor(projectId);
        }
        outcome = std::make_shared<RuntimeOutcome>();
        // Registered before the read starts, because the task runs at once and may finish without
        // suspending. Inserted afterwards, a finished outcome would stay in the map and be handed
        // to later callers.
        _inFlight.insert(projectId, outcome);
        driveRefresh(projectId, hint, outcome, m_alive);
    }
    co_return co_await detail::awaitSharedOutcome<ProjectMachineRuntime>(outcome);
}

QCoro::Task<void> ControllerProjectMachine::driveRefresh(QString projectId, std::optional<ProjectModel> hint,
                                                         std::shared_ptr<RuntimeOutcome> outcome,
                                                         std::shared_ptr<const bool> alive)
{
    try {
        outcome->value = co_await _loadRuntime(projectId, hint);
    } catch (...) {
        // Nobody awaits this task, so the error is kept in the outcome for those waiting on it.
        outcome->error = std::current_exception();
    }
    // Those who wait for the read get its answer even when this object went.
    if (*alive && _inFlight.value(projectId) == outcome)
        _inFlight.remove(projectId);
    // The entry is removed first, so a waiter that asks again on waking starts a new read instead
    // of joining this finished one.
    outcome->finish();
}

QCoro::Task<ProjectMachineRuntime> ControllerProjectMachine::_loadRuntime(QString projectId,
                                                                          std::optional<ProjectModel> hint)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<Json> reply = co_await gateway().readProjectMachine(projectId);
    const ProjectMachineRuntime runtime = ProjectMachineRuntime::parse(reply);
    if (!*alive)
        co_return runtime;
    if (runtime.known) {
        _storeRuntime(projectId, runtime);
        co_return ProjectMachineRuntime(runtime);
    }
    // An unknown answer still counts as a check, which keeps the interval in force while the
    // gateway has nothing to tell.
    _lastCheck.insert(projectId, Clock::instance().nowMs());
    const ProjectMachineRuntime stored = runtimeFor(projectId);
    // The last known runtime outlasts an unknown answer.
    if (stored.known)
        co_return stored;
    // With nothing known, a project record that says online stands in, using its effective plan.
    if (hint && hint->isMachineOnline()) {
        ProjectMachineRuntime assumed;
        assumed.plan = projectEffectivePlanId(*hint);
        assumed.presence = MachinePresence::online;
        assumed.busy = true;
        _storeRuntime(projectId, assumed);
        co_return assumed;
    }
    co_return stored;
}

void ControllerProjectMachine::_storeRuntime(const QString &projectId, const ProjectMachineRuntime &runtime)
{
    const ProjectMachineRuntime previous = _runtimes.value(projectId);
    _runtimes.insert(projectId, runtime);
    _lastCheck.insert(projectId, Clock::instance().nowMs());
    // The machine now reports the target plan, so the switch is over. Presence is raised even if
    // the runtime equals the previous one, because presenceForPlan() also depends on the armed
    // plans. An empty plan never ends a switch.
    if (switchArmedFor(projectId) && _switchToPlan && !runtime.plan.isEmpty() && runtime.plan == *_switchToPlan) {
        _switchingProjectId.reset();
        _switchFromPlan.reset();
        _switchToPlan.reset();
        raisePresence();
        return;
    }
    if (runtime == previous)
        return;
    raisePresence();
}

void ControllerProjectMachine::armSwitch(const QString &fromPlan, const QString &projectId, const QString &toPlan)
{
    const QString from = fromPlan.trimmed();
    const QString id = projectId.trimmed();
    const QString to = toPlan.trimmed();
    if (id.isEmpty() || to.isEmpty())
        return;
    // Repeating the same target keeps the first starting plan: armed from A to B, a call from C to
    // B leaves A in place.
    if (_switchingProjectId == id && _switchToPlan == to)
        return;
    _switchingProjectId = id;
    _switchFromPlan = from;
    _switchToPlan = to;
    raisePresence();
}

void ControllerProjectMachine::endSwitch(const QString &projectId)
{
    // Keeps the end of one project's change from clearing a switch armed for another.
    if (!switchArmedFor(projectId))
        return;
    _switchingProjectId.reset();
    _switchFromPlan.reset();
    _switchToPlan.reset();
    raisePresence();
}

// Returns none on success and otherwise a sentence to show.
QCoro::Task<std::optional<QString>> ControllerProjectMachine::apply(QString planId, ProjectModel project,
                                                                    bool switchRunning, bool stop)
{
    if (ProjectMachinePlanHelper::byId(planId).id != planId)
        co_return QStringLiteral("Choose a machine.");
    // One change runs at a time across all projects. Nothing suspends between this test and
    // setting m_busy, so two calls cannot both pass.
    if (m_busy)
        co_return QStringLiteral("A machine change is already in progress.");
    const QString previousPlan = projectEffectivePlanId(project);
    m_busy = true;
    notifyListeners();
    if (switchRunning) {
        // The plan last seen on the machine is preferred to the one in the project record; looking
        // for the entry tells a missing runtime from a default one.
        const auto stored = _runtimes.constFind(project.uid.trimmed());
        armSwitch(stored != _runtimes.constEnd() ? stored->plan : previousPlan, project.uid, planId);
    }
    std::optional<QString> result;
    std::exception_ptr failure;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        result = co_await applySteps(planId, project, switchRunning, stop, previousPlan);
    } catch (...) {
        // C++ does not allow co_await inside a handler, so the exception is carried out of it and
        // the plan is put back below.
        failure = std::current_exception();
    }
    if (failure) {
        // The steps throw only before the machine counts as switched. Once
        // this object is gone nothing is put back: the caller still learns
        // that the change failed.
        try {
            if (switchRunning && *alive)
                co_await _revertPlan(previousPlan, project);
            if (*alive)
                endSwitch(project.uid);
        } catch (...) {
            if (*alive) {
                // Without this reset, every later apply() would be refused as already in progress.
                m_busy = false;
                notifyListeners();
            }
            throw;
        }
        const QString text = errorText(failure);
        // The gateway's own wording comes first, then the text of the typed error, then the
        // connection sentence.
        result = _gatewayMessage(text);
        if (!result)
            result = failureMessage(failure);
        if (!result)
            result = kNoConnection;
    }
    if (!*alive)
        co_return result;
    m_busy = false;
    notifyListeners();
    co_return result;
}

QCoro::Task<std::optional<QString>> ControllerProjectMachine::applySteps(QString planId, ProjectModel project,
                                                                         bool switchRunning, bool stop,
                                                                         QString previousPlan)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QVariantMap> reply = co_await m_deps.setProjectMachine(project.uid, planId);
    // No reply is treated as a plan that was not stored, so nothing is put back.
    if (!reply) {
        if (*alive)
            endSwitch(project.uid);
        co_return kNoConnection;
    }
    if (switchRunning) {
        // Gone before the running machine was asked: it did not switch.
        if (!*alive)
            co_return kNoConnection;
        // _switchRunning() has already put the plan back and ended the switch when it returns a
        // sentence.
        const std::optional<QString> switchFailure = co_await _switchRunning(previousPlan, project, stop);
        if (switchFailure || !*alive)
            co_return switchFailure;
    }
    // The machine counts as switched from here on: a failing refresh must not
    // put the previous plan back.
    try {
        if (*alive)
            co_await _refresh(project);
        // Forced, since a recent check would otherwise return the old runtime. If the machine does
        // not report the new plan yet, the switch stays armed until a later read does.
        if (*alive)
            co_await refreshRuntime(project.uid, true);
    } catch (...) {
        log(QStringLiteral("ControllerProjectMachine.apply: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ControllerProjectMachine::_switchRunning(QString previousPlan,
                                                                             ProjectModel project, bool stop)
{
    std::optional<QString> answer;
    std::exception_ptr failure;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const Json reply = co_await gateway().switchProjectMachine(project.uid, stop);
        // Only a JSON false is a refusal; an ok that is null counts as accepted.
        if (jsonMember(reply, "ok") == Json(false)) {
            const QString message = jsonText(reply, "message").trimmed();
            answer = message.isEmpty() ? QStringLiteral("Could not switch this machine.") : message;
        }
    } catch (...) {
        failure = std::current_exception();
        answer = _gatewayMessage(errorText(failure));
        if (!answer)
            answer = QStringLiteral("Could not switch this machine. Check your connection.");
    }
    // Refusals and exceptions meet here, outside the handler, because putting the plan back has to
    // be awaited.
    if (answer && *alive) {
        co_await _revertPlan(previousPlan, project);
        if (*alive)
            endSwitch(project.uid);
    }
    co_return answer;
}

QCoro::Task<void> ControllerProjectMachine::_revertPlan(QString previousPlan, ProjectModel project)
{
    if (previousPlan.isEmpty())
        co_return;
    try {
        co_await m_deps.setProjectMachine(project.uid, previousPlan);
    } catch (...) {
        // Logged and not rethrown, so the caller reports the failure that led here.
        log(QStringLiteral("ControllerProjectMachine.revertPlan: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<void> ControllerProjectMachine::_refresh(ProjectModel project)
{
    const std::shared_ptr<bool> alive = m_alive;
    ControllerProject &open = projectController();
    co_await open.refreshStorageBundleCounts(project.uid);
    if (!*alive)
        co_return;
    // Asked after the await, because another project may have been opened in the meantime.
    if (open.project() && open.project()->uid == project.uid) {
        dashboard()._upsertProjectLocally(*open.project());
        co_return;
    }
    const std::optional<ProjectModel> fetched = co_await open.fetchProjectById(project.uid);
    if (!fetched || !*alive)
        co_return;
    ProjectModel::Changes changes;
    if (project.localDiskPath)
        changes.localDiskPath = *project.localDiskPath;
    ProjectModel upsert = fetched->copyWith(changes);
    // The caller's disk path wins even when it is absent: a path in the fetched record is cleared
    // rather than shown.
    if (!project.localDiskPath)
        upsert.localDiskPath.reset();
    dashboard()._upsertProjectLocally(upsert);
}

void ControllerProjectMachine::scheduleApplyForOpen(const QString &planId, const ProjectModel &project,
                                                    bool switchRunning, bool stop)
{
    const QString id = project.uid.trimmed();
    if (id.isEmpty())
        return;
    auto outcome = std::make_shared<ApplyOutcome>();
    // Recorded before apply() starts, since it runs at once and notifies listeners, who may
    // already ask for this outcome. A newer schedule replaces the record, but the earlier task
    // runs on.
    _scheduledOpenProjectId = id;
    _scheduledOpenApply = outcome;
    driveApply(apply(planId, project, switchRunning, stop), outcome);
}

// Uses no members, so it can finish after the controller is gone without checking the alive flag.
QCoro::Task<void> ControllerProjectMachine::driveApply(QCoro::Task<std::optional<QString>> task,
                                                       std::shared_ptr<ApplyOutcome> outcome)
{
    try {
        outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finish();
}

QCoro::Task<std::optional<QString>> ControllerProjectMachine::awaitScheduledOpenApply(QString projectId)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty() || !_scheduledOpenProjectId || *_scheduledOpenProjectId != id || !_scheduledOpenApply)
        co_return std::nullopt;
    // The outcome is handed out once. A second caller gets none immediately, even while the change
    // is still running, and none is also the answer of a successful change.
    std::shared_ptr<ApplyOutcome> outcome = std::exchange(_scheduledOpenApply, nullptr);
    _scheduledOpenProjectId.reset();
    co_return co_await detail::awaitSharedOutcome<std::optional<QString>>(outcome);
}

std::optional<QString> ControllerProjectMachine::_gatewayMessage(const QString &text)
{
    // Everything from the first brace to the end must parse. For example, 'failed:
    // {"error":"machine_busy"}' gives "This machine is still working.", while the same text with
    // words after the closing brace fails to parse and is matched by the code search below.
    const qsizetype brace = text.indexOf(QLatin1Char('{'));
    if (brace >= 0) {
        try {
            const Json decoded = Json::parse(text.mid(brace).toStdString());
            if (decoded.is_object()) {
                const QString message = jsonText(decoded, "message").trimmed();
                if (!message.isEmpty())
                    return message;
                const QString sentence = machineErrorSentence(jsonText(decoded, "error"));
                if (!sentence.isEmpty())
                    return sentence;
            }
        } catch (const std::exception &) {
            // Not JSON after all: the plain text rules below decide.
        }
    }
    for (const char *code : {"machine_busy", "machine_checkpoint_failed"}) {
        if (text.contains(QLatin1String(code)))
            return machineErrorSentence(QLatin1String(code));
    }
    return std::nullopt;
}

// Rethrows to choose by type. A blank message from a callable or State error gives none, which
// lets apply() use its connection sentence.
std::optional<QString> ControllerProjectMachine::failureMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OrvaneCallableException &e) {
        const QString message = e.message().trimmed();
        return message.isEmpty() ? std::nullopt : std::optional<QString>(message);
    } catch (const OrvaneError &e) {
        if (e.kind() == OrvaneError::Kind::State) {
            const QString message = e.message().trimmed();
            return message.isEmpty() ? std::nullopt : std::optional<QString>(message);
        }
        return e.text();
    } catch (...) {
        return errorText(std::current_exception());
    }
}

} // namespace orvane
