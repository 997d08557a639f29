#pragma once

#include "app/project/project_machine_open_result.h"
#include "app/project/project_model.h"
#include "app/project/project_open_access.h"
#include "app/project/project_open_steps.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

class ControllerDashboard;

// The dashboard screen's road from a card to the editor: the machine choice
// (with the server access check running inside it), the editor permission,
// then the hand-over. One open at a time; the screen reads isOpening() to
// keep cards and the create tile from acting meanwhile.
class DashboardProjectOpener : public QObject {
    Q_OBJECT
public:
    using Deps = ProjectOpenSteps;

    // screen: the dashboard screen; "the screen is gone" means it was destroyed.
    explicit DashboardProjectOpener(ControllerDashboard &dashboard, QWidget *screen);
    DashboardProjectOpener(ControllerDashboard &dashboard, QWidget *screen, Deps deps);
    ~DashboardProjectOpener() override;

    bool isOpening() const { return m_opening; }

    // Opens the card's project; ignored while another open runs.
    QCoro::Task<void> openProject(ProjectModel project);
    // The live record before the project's team settings open; none when
    // access is lost (the project is dropped) or cannot be verified.
    QCoro::Task<std::optional<ProjectModel>> liveProjectOrHandleRevoked(ProjectModel project);

    QCoro::Task<bool> _chooseMachineForOpen(ProjectModel project, ProjectOpenSteps::WaitUntilReady waitUntilReady);
    QCoro::Task<void> _openResolvedProject(ProjectModel project);
    // warning: the local deletion's warning of a revoked project.
    QCoro::Task<void> _presentOpenAccessFailure(ProjectModel project, ProjectOpenAccessStatus status,
                                                std::optional<QString> warning = std::nullopt);

Q_SIGNALS:
    // The opening mark changed; the screen refreshes its cards.
    void openingChanged(bool opening);

private:
    // What the server's access check decided, for the open and for the team
    // settings alike: the live record when allowed, else the failure (a
    // revoked project already dropped, with the drop's warning).
    struct AccessOutcome {
        std::optional<ProjectModel> live;
        std::optional<ProjectOpenAccessStatus> failure;
        std::optional<QString> localWarning;
    };
    static QCoro::Task<AccessOutcome> checkAccess(ControllerDashboard &dashboard, ProjectModel project);

    void setOpening(bool opening);

    ControllerDashboard &m_dashboard;
    QPointer<QWidget> m_screen;
    Deps m_deps;
    bool m_opening = false;
};

} // namespace orvane
