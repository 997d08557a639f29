#pragma once

#include "app/core/async.h"
#include "app/core/change_notifier.h"
#include "app/core/ordered_json.h"
#include "app/project/project_machine_runtime.h"
#include "app/project/project_model.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class ControllerDashboard;
class ControllerProject;
class WorkspaceGatewayClient;

// The client-side view of every project's cloud machine: the last runtime the
// gateway reported per project, throttled and shared refreshes, and plan
// changes (back-end function, then the running machine's switch), one at a
// time for the whole process.
class ControllerProjectMachine : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr qint64 idleRefreshIntervalMs = 8000;
    static constexpr qint64 busyRefreshIntervalMs = 2000;

    struct Deps {
        // nullptr: the process-wide ones.
        WorkspaceGatewayClient *gateway = nullptr;
        ControllerProject *project = nullptr;
        ControllerDashboard *dashboard = nullptr;
        // The back-end function "setProjectMachine" (project id, plan id).
        std::function<QCoro::Task<std::optional<QVariantMap>>(QString projectId, QString planId)> setProjectMachine;
    };

    ControllerProjectMachine();
    explicit ControllerProjectMachine(Deps deps);
    ~ControllerProjectMachine() override;

    bool busy() const { return m_busy; }
    int presenceGeneration() const { return m_presenceGeneration; }

    QCoro::Task<ProjectMachineRuntime> refreshRuntime(QString projectId, bool force = false,
                                                      std::optional<ProjectModel> hint = std::nullopt);
    ProjectMachineRuntime runtimeFor(const QString &projectId) const;
    bool switchArmedFor(const QString &projectId) const;
    MachinePresence presenceForPlan(const QString &planId, const QString &projectId) const;

    // None on success, else a sentence for the user.
    QCoro::Task<std::optional<QString>> apply(QString planId, ProjectModel project, bool switchRunning, bool stop);
    void scheduleApplyForOpen(const QString &planId, const ProjectModel &project, bool switchRunning, bool stop);
    QCoro::Task<std::optional<QString>> awaitScheduledOpenApply(QString projectId);

    void armSwitch(const QString &fromPlan, const QString &projectId, const QString &toPlan);
    void endSwitch(const QString &projectId);

    // The sentence inside a gateway failure text, if any.
    static std::optional<QString> _gatewayMessage(const QString &errorText);

private:
    using RuntimeOutcome = detail::SharedOutcome<ProjectMachineRuntime>;
    using ApplyOutcome = detail::SharedOutcome<std::optional<QString>>;

    WorkspaceGatewayClient &gateway() const;
    ControllerProject &projectController() const;
    ControllerDashboard &dashboard() const;

    // Started bare; `alive` is this object's flag, read once the load ends.
    QCoro::Task<void> driveRefresh(QString projectId, std::optional<ProjectModel> hint,
                                   std::shared_ptr<RuntimeOutcome> outcome, std::shared_ptr<const bool> alive);
    QCoro::Task<ProjectMachineRuntime> _loadRuntime(QString projectId, std::optional<ProjectModel> hint);
    void _storeRuntime(const QString &projectId, const ProjectMachineRuntime &runtime);
    QCoro::Task<std::optional<QString>> applySteps(QString planId, ProjectModel project, bool switchRunning,
                                                   bool stop, QString previousPlan);
    QCoro::Task<std::optional<QString>> _switchRunning(QString previousPlan, ProjectModel project, bool stop);
    QCoro::Task<void> _revertPlan(QString previousPlan, ProjectModel project);
    QCoro::Task<void> _refresh(ProjectModel project);
    static QCoro::Task<void> driveApply(QCoro::Task<std::optional<QString>> task, std::shared_ptr<ApplyOutcome> outcome);
    static std::optional<QString> failureMessage(const std::exception_ptr &error);
    void raisePresence();

    Deps m_deps;
    bool m_busy = false;
    QHash<QString, ProjectMachineRuntime> _runtimes;
    QHash<QString, qint64> _lastCheck;
    QHash<QString, std::shared_ptr<RuntimeOutcome>> _inFlight;
    std::optional<QString> _switchingProjectId;
    std::optional<QString> _switchFromPlan;
    std::optional<QString> _switchToPlan;
    std::shared_ptr<ApplyOutcome> _scheduledOpenApply;
    std::optional<QString> _scheduledOpenProjectId;
    int m_presenceGeneration = 0;
    // Every wait here is on the gateway or the back end, which may answer
    // after this object is gone (the program quits, a window closes): the
    // coroutines read this before they touch it again.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// "auto" is saved as the free plan.
QString projectEffectivePlanId(const ProjectModel &project);

} // namespace orvane
