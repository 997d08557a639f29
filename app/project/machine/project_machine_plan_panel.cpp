/*
 * Shows a project's machine plan and lets its owner switch to another one. Changes in the machine,
 * project, dashboard or account controllers all lead to one rebuild, which reads the current state
 * again and replaces the picker only when something it depends on has changed. A tap on a plan
 * starts a coroutine that commits the choice, shows any message that comes back and, if this
 * project is the one held by the git controller, closes the surrounding route and reopens the
 * machine. The panel may be destroyed while that coroutine waits, so it is held through a guarded
 * pointer.
 */
#include "app/project/machine/project_machine_plan_panel.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/spawn.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/controller_project_machine.h"
#include "app/project/machine/project_machine_presence_views.h"
#include "app/project/project_machine_choice_helper.h"
#include "app/project/project_view_hooks.h"
#include "app/project/project_view_widgets.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_values.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel *planPanelText(const QString &text, double size, QWidget *parent)
{
    QLabel *label = projectViewLabel(text, size, 400, OrvaneColors::mutedText, parent);
    label->setWordWrap(true);
    return label;
}

// Gives nothing when there is no user, no provider record or an empty uid, so a signed-out viewer
// is never matched against a project member.
std::optional<QString> planPanelUserId()
{
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    if (!user || !user->userProvider || user->userProvider->uid.isEmpty())
        return std::nullopt;
    return user->userProvider->uid;
}

} // namespace

ProjectMachinePlanPanel::ProjectMachinePlanPanel(const ProjectModel &project, QWidget *parent)
    : QWidget(parent), m_project(project)
{
    setObjectName(QStringLiteral("projectMachinePlanPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_status = planPanelText(QString(), 12, this);
    m_status->setObjectName(QStringLiteral("machinePlanStatusLine"));
    column->addWidget(m_status);
    column->addSpacing(12);
    m_bar = new QProgressBar(this);
    // An equal minimum and maximum put the bar in Qt's busy mode, which shows activity without a
    // percentage.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(3);
    column->addWidget(m_bar);
    m_switching = planPanelText(QStringLiteral("Switching this project to its new machine."), 12, this);
    m_switching->setContentsMargins(0, 8, 0, 12);
    column->addWidget(m_switching);
    m_pickerHolder = new QWidget;
    auto *holderLayout = new QVBoxLayout(m_pickerHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_poll = new ProjectMachinePresencePoll(project.uid, m_pickerHolder, this);
    column->addWidget(m_poll);
    m_ownerNote = planPanelText(QStringLiteral("Only the owner can change this machine."), 11, this);
    m_ownerNote->setContentsMargins(0, 8, 0, 0);
    column->addWidget(m_ownerNote);
    column->addStretch(1);

    connect(&machineViewsController(), &ChangeNotifier::changed, this, [this] { rebuild(); });
    watch<ControllerProject>(this, [this] { rebuild(); });
    watch<ControllerDashboard>(this, [this] { rebuild(); });
    watch<ControllerAccount>(this, [this] { rebuild(); });
    rebuild();
}

// Prefers the open project, then the dashboard's entry, and falls back to the copy given at
// construction, so the panel still has something to show when neither controller holds this uid.
ProjectModel ProjectMachinePlanPanel::shownProject() const
{
    const std::optional<ProjectModel> &open = appContainer().read<ControllerProject>().project();
    if (open && open->uid == m_project.uid)
        return *open;
    if (std::optional<ProjectModel> listed = appContainer().read<ControllerDashboard>().projectById(m_project.uid))
        return *listed;
    return m_project;
}

bool ProjectMachinePlanPanel::isOwner() const
{
    const std::optional<QString> uid = planPanelUserId();
    return uid && shownProject().roleForMember(*uid) == ProjectRole::owner;
}

void ProjectMachinePlanPanel::rebuild()
{
    const ProjectModel project = shownProject();
    const ControllerProjectMachine &machine = machineViewsController();
    const bool busy = machine.busy();
    const bool owner = isOwner();
    const ProjectMachinePlan &plan = project.machinePlan();
    // A project without an expiry counts as having no paid time, and so does one whose expiry
    // equals the current moment.
    const bool paidTimeRunning =
        project.machinePlanExpiresAt && project.machinePlanExpiresAt->toUTC() > Clock::instance().now();
    m_status->setText(ProjectMachinePlanHelper::settingsStatusLine(project.machinePlanExpiresAt, plan, paidTimeRunning));
    m_bar->setVisible(busy);
    m_switching->setVisible(busy);
    m_ownerNote->setVisible(!owner);

    const QString selectedId = projectEffectivePlanId(project);
    const bool tappable = owner && !busy;
    // Sums up what the picker depends on: plan "a", tappable, at generation 4 gives "a|1|4". When
    // a switch starts, the middle part turns to 0, which forces a new picker without a tap action.
    const QString key = selectedId + QLatin1Char('|') + QString::number(tappable) + QLatin1Char('|') +
                        QString::number(machine.presenceGeneration());
    // The labels above are refreshed on each call, but an unchanged key keeps the existing picker.
    // The pointer test makes the first call build one whatever the key is.
    if (key == m_shownKey && m_picker)
        return;
    m_shownKey = key;
    // Stays empty for a non-owner or during a switch, so the picker then gets no action to run.
    ProjectMachinePlanPicker::PickAction onPick;
    if (tappable) {
        QPointer<ProjectMachinePlanPanel> self(this);
        onPick = [self](const ProjectMachinePlan &picked) {
            if (self)
                self->choose(picked);
        };
    }
    // The lambda holds its own copy of the id because it outlives this call, and it asks the
    // controller for presence each time it runs.
    const QString projectId = project.uid;
    auto *picker = new ProjectMachinePlanPicker(
        selectedId, onPick,
        [projectId](const QString &planId) {
            return machineViewsController().presenceForPlan(planId, projectId);
        },
        true);
    if (m_picker) {
        // A tap may be what rebuilt the panel: the old picker goes after it.
        m_picker->hide();
        m_picker->deleteLater();
    }
    m_picker = picker;
    m_pickerHolder->layout()->addWidget(picker);
}

void ProjectMachinePlanPanel::choose(const ProjectMachinePlan &plan)
{
    spawn(runChoice(QPointer<ProjectMachinePlanPanel>(this), plan, shownProject()),
          QStringLiteral("ProjectMachinePlanPanel.choose"));
}

// Static, with its arguments taken by value, so the plan and project live in the coroutine frame
// and stay valid across the wait even if the panel is gone.
QCoro::Task<void> ProjectMachinePlanPanel::runChoice(QPointer<ProjectMachinePlanPanel> self, ProjectMachinePlan plan,
                                                     ProjectModel project)
{
    QPointer<QWidget> context(self.data());
    QCoro::Task<ProjectMachineCommit> committing =
        ProjectMachineChoiceHelper::commit(plan.id, true, context, project, false, false, &machineViewsController());
    const ProjectMachineCommit commit = co_await std::move(committing);
    // If the panel was destroyed during the commit, neither the message nor the reopening follows.
    if (!self)
        co_return;
    if (commit.message)
        projectShowSnackBar(self, *commit.message);
    ControllerProjectGit &git = appContainer().read<ControllerProjectGit>();
    // Success alone is not enough: the commit must also have applied or begun a switch, and the
    // git controller must hold the project that was shown at the time of the tap.
    if (commit.ok && (commit.applied || commit.switching) && git.projectId() && *git.projectId() == project.uid) {
        // Closing the route can take the panel with it, so the steps after this use only the git
        // controller and leave self alone.
        if (OrvaneModalRoute *route = OrvaneModalRoute::of(self))
            route->pop();
        QCoro::Task<void> reopening = git.reopenCloudMachine();
        co_await std::move(reopening);
    }
}

} // namespace orvane
