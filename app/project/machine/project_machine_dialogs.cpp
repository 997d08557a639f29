/*
 * Builds the dialogs about the computer a project runs on: the chooser, the question asked while a
 * machine is still on, and the out-of-memory offer. In the chooser, new facts are stored first,
 * then syncGate derives the gate (checking, pick or warn) from them, and rebuild replaces the
 * whole shell to match. A choice goes through finish, which may run a settle step while the
 * controls are blocked, and ends in closeWith, whose finished() signal lets the opener copy the
 * result and pop the route. The coroutines hold the widgets through QPointer, because a dialog can
 * disappear while they are suspended.
 */
#include "app/project/machine/project_machine_dialogs.h"

#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/project/controller_project_git.h"
#include "app/project/controller_project_machine.h"
#include "app/project/machine/project_machine_presence_views.h"
#include "app/project/project_machine_choice_helper.h"
#include "app/project/project_view_hooks.h"
#include "app/project/project_view_widgets.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The same value as the caution tone in projectMachineToneColor, but written separately: a change
// to one does not reach the other.
constexpr QRgb machineStillOnStopColor = 0xFFF7951F;

QLabel *machineDialogText(const QString &text, const QFont &font, QRgb color, QWidget *parent = nullptr)
{
    // The size and weight passed here are placeholders that setFont replaces on the next line.
    // Without a parent, the caller has to hand the label to something that owns it.
    QLabel *label = projectViewLabel(text, 13, 400, color, parent);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QProgressBar *machineIndeterminateBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // An empty range of 0 to 0 is how Qt shows a busy bar without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    return bar;
}

ProjectMachinePlan machineOpenInitialPlan(const ProjectModel &project)
{
    return ProjectMachinePlanHelper::byId(projectEffectivePlanId(project));
}

} // namespace

QString projectMachineKindIcon(ProjectMachineStillOnKind kind)
{
    switch (kind) {
    case ProjectMachineStillOnKind::idle:
        return QStringLiteral("computer");
    case ProjectMachineStillOnKind::assistant:
        return QStringLiteral("chat_bubble_outline");
    case ProjectMachineStillOnKind::build:
        return QStringLiteral("construction");
    case ProjectMachineStillOnKind::both:
        return QStringLiteral("warning_amber");
    case ProjectMachineStillOnKind::starting:
        return QStringLiteral("hourglass_empty");
    // Leaves the switch for the question mark below, which also serves a value outside the enum.
    // Without a default label, a compiler can warn about a newly added kind.
    case ProjectMachineStillOnKind::unknown:
        break;
    }
    return QStringLiteral("help_outline");
}

QColor projectMachineToneColor(ProjectMachineStillOnTone tone)
{
    switch (tone) {
    case ProjectMachineStillOnTone::calm:
        return QColor::fromRgba(0xFF3FB950);
    case ProjectMachineStillOnTone::waiting:
        return QColor::fromRgba(0xFFF26623);
    case ProjectMachineStillOnTone::caution:
        break;
    }
    return QColor::fromRgba(0xFFF7951F);
}

// ---- Still-on message and actions -----------------------------------------

ProjectMachineStillOnMessage::ProjectMachineStillOnMessage(const ProjectMachineStillOnCopy &copy, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("projectMachineStillOnMessage"));
    const QColor tone = projectMachineToneColor(copy.tone);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *callout = new ProjectTintedBox(tone, this);
    auto *row = new QHBoxLayout(callout);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto *icon = new QLabel(callout);
    // The icon is drawn for the pixel ratio the widget has at construction; it is not redrawn here
    // when that ratio changes later.
    icon->setPixmap(OrvaneIcons::pixmap(projectMachineKindIcon(copy.kind), 18, tone, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
    m_lead = machineDialogText(copy.lead, orvaneFont(13, 700), OrvaneColors::text, callout);
    row->addWidget(m_lead, 1);
    column->addWidget(callout);
    m_body = machineDialogText(copy.body, orvaneFont(13), OrvaneColors::mutedText, this);
    column->addWidget(m_body);
}

// Returns the buttons in display order, keep before stop, and without a parent, so the caller must
// pass them to a shell or another owner. Either callback may be empty; its button then does
// nothing.
QList<QWidget *> projectMachineStillOnActions(const ProjectMachineStillOnCopy &copy, std::function<void()> keep,
                                              std::function<void()> stop)
{
    auto *keepButton = new OrvaneButton(copy.keepLabel, ThemeHelper::orvaneDialogCancelButtonStyle());
    keepButton->setObjectName(QStringLiteral("machineKeepButton"));
    // The button is also the context object, so the connection and its copy of the callback end
    // with the button.
    QObject::connect(keepButton, &QAbstractButton::clicked, keepButton, [keep] {
        if (keep)
            keep();
    });
    FilledButtonOptions amber;
    amber.backgroundColor = QColor::fromRgba(machineStillOnStopColor);
    auto *stopButton = new OrvaneButton(copy.stopLabel, ThemeHelper::orvaneFilledButtonStyle(amber));
    stopButton->setObjectName(QStringLiteral("machineStopButton"));
    QObject::connect(stopButton, &QAbstractButton::clicked, stopButton, [stop] {
        if (stop)
            stop();
    });
    return {keepButton, stopButton};
}

// ---- Machine-choice dialog --------------------------------------------------

ProjectMachineOpenDialog::ProjectMachineOpenDialog(bool canChange, const ProjectModel &project,
                                                   ProjectReadyWait waitUntilReady, QWidget *parent)
    : QWidget(parent),
      m_dialogCanChange(canChange),
      _selected(machineOpenInitialPlan(project)),
      _project(project),
      _canChange(canChange),
      _accessReady(!waitUntilReady)
{
    setObjectName(QStringLiteral("projectMachineOpenDialog"));
    m_holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(m_holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_poll = new ProjectMachinePresencePoll(project.uid, m_holder, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_poll);

    ControllerProjectMachine &machine = machineViewsController();
    const ProjectMachineRuntime known = machine.runtimeFor(project.uid);
    // A runtime that is already known lets the dialog open on the plans directly, without the
    // checking bar. Otherwise _runtime stays empty and syncGate keeps the gate at checking.
    if (known.known || known.isRunning())
        _runtime = known;
    // Has to run before the timer decision below, which reads _gate.
    syncGate();
    QObject::connect(&machine, &ChangeNotifier::changed, this, [this] {
        // The controller may report changes that do not concern presence. Comparing with the
        // generation drawn last avoids replacing the content, and the tile that holds the focus,
        // for nothing.
        if (machineViewsController().presenceGeneration() != m_shownPresence)
            rebuild();
    });
    if (waitUntilReady) {
        // Started once the opener has connected to finished(): the wait may
        // answer at once.
        QMetaObject::invokeMethod(
            this,
            [this, waitUntilReady] {
                spawn(awaitReady(QPointer<ProjectMachineOpenDialog>(this), waitUntilReady),
                      QStringLiteral("ProjectMachineOpenDialog.awaitReady"));
            },
            Qt::QueuedConnection);
    }
    if (_canChange) {
        // Asked even when a runtime was known above, since that one may be out of date. Someone
        // who cannot change the machine skips this, because the gate does not depend on the
        // runtime for them.
        spawn(refreshRunning(QPointer<ProjectMachineOpenDialog>(this)),
              QStringLiteral("ProjectMachineOpenDialog.refreshRunning"));
        // Limits the wait for an answer: if the gate is still at checking after giveUpMs,
        // giveUpChecking puts an assumption in its place.
        if (_gate == Gate::checking)
            _giveUpTimer = Clock::instance().singleShot(giveUpMs, this, [this] { giveUpChecking(); });
    }
    rebuild();
}

ProjectMachineOpenDialog::~ProjectMachineOpenDialog()
{
    // The timer callback captures a plain this, so it must not fire after the dialog is destroyed.
    _giveUpTimer.cancel();
}

// Static, with the dialog passed as a QPointer, so the coroutine can outlive it. The project id
// and the hint are copied out before the first suspension.
QCoro::Task<void> ProjectMachineOpenDialog::refreshRunning(QPointer<ProjectMachineOpenDialog> self)
{
    ControllerProjectMachine &machine = machineViewsController();
    const QString projectId = self->_project.uid;
    std::optional<ProjectModel> hint = self->_project;
    QCoro::Task<ProjectMachineRuntime> refreshing = machine.refreshRuntime(projectId, true, hint);
    ProjectMachineRuntime runtime = co_await std::move(refreshing);
    // The dialog may have been closed during the wait; touching its members then would be a use
    // after free.
    if (!self)
        co_return;
    // The order counts: syncGate reads _runtime, and rebuild draws from the gate that syncGate
    // sets. If the warning is showing and the fresh runtime gives no notice, the gate falls back
    // to pick.
    self->_runtime = runtime;
    self->syncGate();
    self->rebuild();
}

QCoro::Task<void> ProjectMachineOpenDialog::awaitReady(QPointer<ProjectMachineOpenDialog> self, ProjectReadyWait wait)
{
    QCoro::Task<std::optional<ProjectModel>> waiting = wait();
    std::optional<ProjectModel> ready = co_await std::move(waiting);
    if (!self)
        co_return;
    // No project means that access was not obtained, so the dialog closes without a choice.
    if (!ready) {
        self->finish(std::nullopt);
        co_return;
    }
    // The project that arrives may name another plan than the one the dialog opened with, so the
    // selection is worked out again before the gate opens.
    self->_project = *ready;
    self->_selected = machineOpenInitialPlan(*ready);
    self->_canChange = self->m_dialogCanChange;
    self->_accessReady = true;
    self->syncGate();
    self->rebuild();
}

// Derives the gate from _accessReady, _canChange, _runtime and _pendingPick, and must be called
// after any of them changes. The two checking exits return early and leave the give-up timer
// running; the other paths reach the end and cancel it.
void ProjectMachineOpenDialog::syncGate()
{
    if (!_accessReady) {
        _gate = Gate::checking;
        return;
    }
    if (_canChange) {
        // A runtime that is neither known nor running says nothing reliable about the machine, so
        // it counts as no answer yet.
        if (!_runtime || !(_runtime->known || _runtime->isRunning())) {
            _gate = Gate::checking;
            return;
        }
        _runningPlanId = _runtime->plan;
        _stillOn = noticeFor(*_runtime);
        // A warning needs both a pick that waits for confirmation and a notice to show. With just
        // one of them the plans stay on screen.
        _gate = _pendingPick && _stillOn ? Gate::warn : Gate::pick;
    } else {
        _gate = Gate::pick;
    }
    _giveUpTimer.cancel();
}

// Builds the still-on text for a runtime. An empty result means there is nothing to warn about,
// and pick then lets a change through without asking.
std::optional<ProjectMachineStillOnCopy> ProjectMachineOpenDialog::noticeFor(const ProjectMachineRuntime &runtime) const
{
    const QString busyKind = ProjectMachineChoiceHelper::observedBusyKind(_project.uid, runtime.busyKind);
    const QString runningPlan = runtime.plan.isEmpty() ? _selected.id : runtime.plan;
    // A busy kind observed by the helper is enough to count as busy, even if the runtime itself
    // says it is not.
    const bool busy = runtime.busy || !busyKind.isEmpty();
    std::optional<QString> target;
    // The wording can name the plan the user wants, so pick stores _pendingPick before it calls
    // syncGate. Until then the notice has no target.
    if (_pendingPick)
        target = _pendingPick->label;
    return ProjectMachineStillOnCopy::describe(busy, busyKind, ProjectMachinePlanHelper::byId(runningPlan).label,
                                               target, runtime.presence, _project.name);
}

void ProjectMachineOpenDialog::giveUpChecking()
{
    // An answer may have opened the gate already; an assumption must not replace it.
    if (_gate != Gate::checking)
        return;
    ProjectMachineRuntime assumed;
    // Without this flag syncGate would treat the assumption as no answer and stay at checking for
    // an offline project.
    assumed.known = true;
    // For a machine that seems online the assumption is the cautious one: it is busy, so a change
    // of plan can lead to the warning instead of cutting off work unseen. For an offline one the
    // plan stays empty and nothing counts as busy.
    if (_project.isMachineOnline()) {
        assumed.plan = projectEffectivePlanId(_project);
        assumed.presence = MachinePresence::online;
        assumed.busy = true;
    } else {
        assumed.presence = MachinePresence::offline;
    }
    _runtime = assumed;
    // If access is still awaited the gate remains at checking, and the assumption stays in
    // _runtime until awaitReady calls syncGate again.
    syncGate();
    rebuild();
}

void ProjectMachineOpenDialog::pick(const ProjectMachinePlan &plan)
{
    // Clicks and the Return key both arrive here, so this one test covers picks made too early,
    // twice, or while a choice is being carried out.
    if (_gate == Gate::checking || m_finished || m_settling)
        return;
    if (!_canChange) {
        // Someone who cannot change the machine can still open the project on the plan already
        // selected; a pick of another plan is ignored.
        if (plan.id == _selected.id)
            finish(ProjectMachineDialogChoice{plan, _project, false});
        return;
    }
    // The warning appears just when the pick would replace a running machine. With Free running
    // and a notice present, picking Plus asks first, while picking Free again finishes at once.
    if (_stillOn && !_runningPlanId.isEmpty() && plan.id != _runningPlanId) {
        _pendingPick = plan;
        syncGate();
        rebuild();
        return;
    }
    finish(ProjectMachineDialogChoice{plan, _project, false});
}

void ProjectMachineOpenDialog::keep()
{
    // Answers with the running plan and drops the pending pick. If no running plan is known, the
    // project's own selection stands in for it.
    const ProjectMachinePlan plan = _runningPlanId.isEmpty() ? _selected : ProjectMachinePlanHelper::byId(_runningPlanId);
    finish(ProjectMachineDialogChoice{plan, _project, false});
}

void ProjectMachineOpenDialog::chooseStop()
{
    if (!_pendingPick)
        return;
    // The one place that passes true as the last value of the choice; pick and keep pass false.
    finish(ProjectMachineDialogChoice{*_pendingPick, _project, true});
}

void ProjectMachineOpenDialog::finish(std::optional<ProjectMachineDialogChoice> result)
{
    // A second click, or a late answer from awaitReady, must not start another settle or emit
    // finished() again.
    if (m_finished || m_settling)
        return;
    _giveUpTimer.cancel();
    // A cancelled dialog has nothing to carry out, and without a settle step there is nothing to
    // wait for, so both close immediately.
    if (!result || !m_settle) {
        closeWith(std::move(result));
        return;
    }
    // Closing at once would leave the screen without a sign of the commit
    // that follows, whose machine read can take its whole time limit.
    m_settling = true;
    m_result = result;
    // Comes after m_settling is set, because rebuild reads that flag to show the bar, disable the
    // buttons and leave the tiles without a callback.
    rebuild();
    // The settle function and the choice are passed by value, so the work can run to its end even
    // if the dialog is destroyed meanwhile.
    spawn(settleThenClose(QPointer<ProjectMachineOpenDialog>(this), m_settle, *result),
          QStringLiteral("ProjectMachineOpenDialog.settle"));
}

QCoro::Task<void> ProjectMachineOpenDialog::settleThenClose(QPointer<ProjectMachineOpenDialog> self,
                                                           ProjectMachineChoiceSettle settle,
                                                           ProjectMachineDialogChoice choice)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<void> settling = settle(choice);
        co_await std::move(settling);
    } catch (...) {
        failure = std::current_exception();
    }
    // The chooser never stays up busy after a failure: it closes, and the
    // failure goes on to the guarded zone.
    if (self) {
        // Cleared before closeWith, because finished() makes the route pop and the route's veto
        // asks isSettling().
        self->m_settling = false;
        self->closeWith(choice);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ProjectMachineOpenDialog::closeWith(std::optional<ProjectMachineDialogChoice> result)
{
    // Set before the signal, so that a slot leading back into finish, pick or rebuild finds the
    // dialog closed. The result is also stored first, since the connected slot reads it.
    m_finished = true;
    m_result = std::move(result);
    Q_EMIT finished();
}

// Builds a complete new shell from the current state and retires the old one. It keeps no widget
// of the old content, so pointers to tiles or buttons must not be held across a call.
void ProjectMachineOpenDialog::rebuild()
{
    if (m_finished)
        return;
    ControllerProjectMachine &machine = machineViewsController();
    // Recorded at the time of drawing, so that the changed() handler can tell whether the presence
    // on screen is out of date.
    m_shownPresence = machine.presenceGeneration();
    OrvaneDialogShellOptions options;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // These point into the content being replaced. Each branch below sets just the ones it
    // creates, so a pointer left over would refer to a widget awaiting deletion.
    m_picker = nullptr;
    m_ownerNote = nullptr;
    m_checkingBar = nullptr;
    if (_gate == Gate::warn && _stillOn) {
        options.title = _stillOn->title;
        options.icon = projectMachineKindIcon(_stillOn->kind);
        options.iconColor = projectMachineToneColor(_stillOn->tone);
        options.maxWidth = 560;
        options.contentPadding = QMarginsF(20, 16, 20, 20);
        if (m_settling) {
            m_checkingBar = machineIndeterminateBar(content);
            column->addWidget(m_checkingBar);
            column->addSpacing(8);
        }
        column->addWidget(new ProjectMachineStillOnMessage(*_stillOn, content));
        QPointer<ProjectMachineOpenDialog> self(this);
        options.actions = projectMachineStillOnActions(
            *_stillOn, [self] { if (self) self->keep(); }, [self] { if (self) self->chooseStop(); });
        // The buttons stay visible during settling but cannot be pressed, so the chosen action
        // cannot be reversed halfway.
        for (QWidget *action : *options.actions)
            action->setEnabled(!m_settling);
    } else {
        options.title = QStringLiteral("Choose a computer");
        options.subtitle = QStringLiteral(
            "Free adds nothing. Plus and Premium add a percent on this project's tokens. No monthly fee.");
        options.icon = QStringLiteral("computer");
        options.maxWidth = 720;
        options.contentPadding = QMarginsF(20, 16, 20, 32);
        options.actions = QList<QWidget *>{};
        if (_gate == Gate::checking || m_settling) {
            m_checkingBar = machineIndeterminateBar(content);
            column->addWidget(m_checkingBar);
            column->addSpacing(8);
        }
        // The plan that really runs is marked in preference to the one stored in the project, as
        // the two can differ.
        const QString selectedId = _runningPlanId.isEmpty() ? _selected.id : _runningPlanId;
        const QString projectId = _project.uid;
        QPointer<ProjectMachineOpenDialog> self(this);
        ProjectMachinePlanPicker::PickAction onPick;
        // While settling, the picker gets an empty callback, so its tiles have nothing to call.
        if (!m_settling) {
            onPick = [self](const ProjectMachinePlan &plan) {
                if (self)
                    self->pick(plan);
            };
        }
        m_picker = new ProjectMachinePlanPicker(
            selectedId, onPick,
            [projectId](const QString &planId) {
                // Captures the project id and not the dialog, so the picker can ask for presence
                // without depending on the dialog's lifetime.
                return machineViewsController().presenceForPlan(planId, projectId);
            },
            true, content);
        column->addWidget(m_picker);
        if (!_canChange) {
            column->addSpacing(8);
            m_ownerNote = machineDialogText(QStringLiteral("Only the owner can change this computer."), orvaneFont(12),
                                            OrvaneColors::mutedText, content);
            column->addWidget(m_ownerNote);
        }
    }
    // The close button would drop a choice already being carried out.
    options.closeButtonEnabled = !m_settling;
    options.content = content;
    auto *shell = new OrvaneDialogShell(options);
    // The warning is 560 wide and the plan list 720. Comparing with the old shell limits the
    // resize and the route update to the first build and to a switch between the two.
    const bool widthChanged = !m_shell || m_shell->options().maxWidth != options.maxWidth;
    // A tile that holds the keyboard goes with the old content, and the new
    // tile takes it only after a frame: meanwhile the dialog keeps it, so a
    // Return typed in between is not lost.
    QWidget *focused = QApplication::focusWidget();
    if (m_shell && focused && m_shell->isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
    if (m_shell) {
        m_shell->hide();
        // A rebuild can start from a click on a button or tile inside this very shell. Deleting it
        // at once would destroy the sender while its signal is still being delivered.
        m_shell->deleteLater();
    }
    m_shell = shell;
    m_holder->layout()->addWidget(shell);
    if (widthChanged) {
        setFixedWidth(int(options.maxWidth));
        // The first build runs in the constructor, before the builder has returned the dialog to
        // its route, so a missing route has to be accepted.
        if (OrvaneModalRoute *route = OrvaneModalRoute::of(this))
            route->setContent(this);
    }
    if (m_picker && _gate == Gate::pick && !m_settling)
        focusSelectedTile();
}

void ProjectMachineOpenDialog::focusSelectedTile()
{
    // The dialog opens from the keyboard as often as by a click: the plan
    // shown as chosen holds the focus, so Enter takes it and the arrows or
    // Tab move to the others. After the frame: the dialog shows first. A
    // picker built while the route is still hidden, or added to a shown
    // holder (whose layout shows it a turn later), takes the focus from its
    // show event instead.
    m_picker->installEventFilter(this);
    // Another rebuild may replace the picker before the frame comes; the QPointer is then null or
    // refers to a hidden picker, and the focus call does nothing.
    const QPointer<ProjectMachinePlanPicker> picker = m_picker;
    afterFrame(this, [picker] { focusSelectedTileIfShown(picker); });
}

bool ProjectMachineOpenDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Comparing with m_picker leaves out a picker that has since been replaced. The event is
    // passed on to the base class, so showing continues as normal.
    if (event->type() == QEvent::Show && watched == m_picker && _gate == Gate::pick && !m_settling) {
        const QPointer<ProjectMachinePlanPicker> picker = m_picker;
        afterFrame(this, [picker] { focusSelectedTileIfShown(picker); });
    }
    return QWidget::eventFilter(watched, event);
}

void ProjectMachineOpenDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Keys typed while the program was busy bringing the dialog up arrive
    // before the chosen tile takes the keyboard: the dialog holds it till then.
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
}

void ProjectMachineOpenDialog::keyPressEvent(QKeyEvent *event)
{
    const bool activates = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that flag is masked out, while Shift+Return or
    // Ctrl+Return goes to the base class. The dialog reacts just in the pick state, so Return
    // cannot answer the warning from here.
    if (!activates || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || _gate != Gate::pick ||
        !m_picker || m_settling) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key is accepted but has no effect: it must not choose a plan because Return was still
    // down from opening the dialog.
    if (event->isAutoRepeat())
        return;
    for (ProjectMachinePlanTile *tile : m_picker->tiles()) {
        if (tile->isSelected() && tile->isTappable()) {
            // pick may rebuild and schedule this picker for deletion, so the loop ends right after
            // it.
            pick(tile->plan());
            return;
        }
    }
}

void ProjectMachineOpenDialog::focusSelectedTileIfShown(ProjectMachinePlanPicker *picker)
{
    if (!picker || !picker->isVisible())
        return;
    QWidget *focused = QApplication::focusWidget();
    // The focus is left alone when a tile already has it. Both the rebuild and the show event can
    // schedule this call, and the later one must not undo a move the user made with the keyboard.
    if (focused && picker->isAncestorOf(focused))
        return;
    for (ProjectMachinePlanTile *tile : picker->tiles()) {
        if (tile->isSelected() && tile->isTappable()) {
            tile->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

QCoro::Task<std::optional<ProjectMachineDialogChoice>> showProjectMachineOpenDialog(bool canChange, QWidget *context,
                                                                                  ProjectModel project,
                                                                                  ProjectReadyWait waitUntilReady,
                                                                                  ProjectMachineChoiceSettle settle)
{
    // Shared between the builder and this coroutine, because the dialog may be gone with its route
    // by the time the coroutine resumes. It stays empty unless finished() fires.
    auto outcome = std::make_shared<std::optional<ProjectMachineDialogChoice>>();
    DialogBuilder builder = [canChange, project, waitUntilReady, settle, outcome](OrvaneModalRoute *route) -> QWidget * {
        auto *dialog = new ProjectMachineOpenDialog(canChange, project, waitUntilReady);
        // Must be set before a pick is possible: finish closes at once when it finds no settle
        // function.
        dialog->setSettle(settle);
        QObject::connect(dialog, &ProjectMachineOpenDialog::finished, route, [dialog, route, outcome] {
            *outcome = dialog->result();
            route->pop(QVariant(true));
        });
        // Once chosen, the choice is being carried out: Escape or a click
        // beside the chooser no longer takes it back.
        const QPointer<ProjectMachineOpenDialog> guard(dialog);
        route->setPopVeto([guard] { return !guard || !guard->isSettling(); });
        return dialog;
    };
    AppDialogOptions options;
    options.routeSettings = QStringLiteral("ProjectMachineOpenDialog");
    QCoro::Task<std::optional<QVariant>> shown = showAppDialog(context, builder, options);
    co_await std::move(shown);
    // The value passed to pop is not read. A dialog dismissed from outside leaves the outcome
    // empty, which the caller receives as no choice.
    std::optional<ProjectMachineDialogChoice> result = *outcome;
    co_return result;
}

// ---- Busy dialog -----------------------------------------------------------

QCoro::Task<std::optional<ProjectMachineBusyChoice>> showProjectMachineBusyDialog(QWidget *context,
                                                                                  ProjectMachineStillOnCopy copy)
{
    DialogBuilder builder = [copy](OrvaneModalRoute *route) -> QWidget * {
        OrvaneDialogShellOptions options;
        options.title = copy.title;
        options.icon = projectMachineKindIcon(copy.kind);
        options.iconColor = projectMachineToneColor(copy.tone);
        options.maxWidth = 560;
        options.contentPadding = QMarginsF(20, 16, 20, 20);
        options.content = new ProjectMachineStillOnMessage(copy);
        // Each answer travels as an int through the route's QVariant and is turned back into the
        // enum after the wait. The guard turns a click into nothing once the route is gone.
        QPointer<OrvaneModalRoute> guard(route);
        options.actions = projectMachineStillOnActions(
            copy, [guard] { if (guard) guard->pop(QVariant(int(ProjectMachineBusyChoice::keep))); },
            [guard] { if (guard) guard->pop(QVariant(int(ProjectMachineBusyChoice::stop))); });
        auto *shell = new OrvaneDialogShell(options);
        shell->setObjectName(QStringLiteral("projectMachineBusyDialog"));
        return shell;
    };
    OrvaneDialogOptions options;
    options.routeSettings = QStringLiteral("ProjectMachineBusyDialog");
    QCoro::Task<std::optional<QVariant>> shown = showOrvaneDialog(context, builder, options);
    std::optional<QVariant> answer = co_await std::move(shown);
    // Dismissing the dialog gives no value, and a value of another type is not one of the two
    // buttons' answers. Both are returned as no choice, distinct from keep.
    if (!answer || !answer->isValid() || answer->typeId() != QMetaType::Int)
        co_return std::nullopt;
    co_return static_cast<ProjectMachineBusyChoice>(answer->toInt());
}

// ---- Out-of-memory offer ---------------------------------------------------

namespace {

// Starts at 1 so that 0 is free to mean a dialog closed without an answer.
enum class MachineMemoryChoice { notNow = 1, changeMachine, upgrade };

QCoro::Task<void> upgradeAfterOutOfMemory(QPointer<QWidget> context, ProjectModel project, ProjectMachinePlan upgrade)
{
    QCoro::Task<ProjectMachineCommit> committing =
        ProjectMachineChoiceHelper::commit(upgrade.id, false, context, project, false, false, &machineViewsController());
    const ProjectMachineCommit commit = co_await std::move(committing);
    ControllerProjectGit &git = appContainer().read<ControllerProjectGit>();
    // Much can change during the commit, so the reopening needs all of this: the commit took
    // effect or is switching, the view still exists, and the same project is still open. Without
    // the last test another project's machine would be reopened.
    if (commit.ok && (commit.applied || commit.switching) && context && git.projectId() &&
        *git.projectId() == project.uid) {
        QCoro::Task<void> reopening = git.reopenCloudMachine();
        co_await std::move(reopening);
    }
    // Outside the success test, so a failed commit can show its message too.
    if (context && commit.message)
        projectShowSnackBar(context, *commit.message);
}

} // namespace

QCoro::Task<void> showProjectMachineOutOfMemoryDialog(QWidget *context, ProjectModel project)
{
    QPointer<QWidget> guard(context);
    // Empty when no larger plan exists. That one value selects the subtitle, decides whether the
    // upgrade button is built, and guards the upgrade after the answer.
    const std::optional<ProjectMachinePlan> upgrade =
        ProjectMachinePlanHelper::nextUpgrade(ProjectMachinePlanHelper::byId(project.machinePlan().id));
    DialogBuilder builder = [upgrade](OrvaneModalRoute *route) -> QWidget * {
        OrvaneDialogShellOptions options;
        options.title = QStringLiteral("Out of memory");
        options.icon = QStringLiteral("memory");
        options.maxWidth = 420;
        options.contentPadding = QMarginsF(20, 16, 20, 20);
        options.subtitle = upgrade ? QStringLiteral("A larger machine keeps the preview and the agents running. It is "
                                                    "billed while this project is open.")
                                   : QStringLiteral("This project is already on the largest machine.");
        options.content = machineDialogText(QStringLiteral("This project ran out of memory."), orvaneFont(13),
                                            OrvaneColors::text);
        QPointer<OrvaneModalRoute> routeGuard(route);
        // Copied into each button's handler; the QPointer inside makes a late click harmless after
        // the route has gone.
        auto closeWith = [routeGuard](MachineMemoryChoice choice) {
            if (routeGuard)
                routeGuard->pop(QVariant(int(choice)));
        };
        QList<QWidget *> actions;
        auto *notNow = new OrvaneButton(QStringLiteral("Not now"), ThemeHelper::orvaneDialogCancelButtonStyle());
        notNow->setObjectName(QStringLiteral("machineMemoryNotNow"));
        QObject::connect(notNow, &QAbstractButton::clicked, notNow, [closeWith] { closeWith(MachineMemoryChoice::notNow); });
        actions.append(notNow);
        auto *change = new OrvaneButton(QStringLiteral("Change machine"), ThemeHelper::orvaneOutlinedButtonStyle());
        change->setObjectName(QStringLiteral("machineMemoryChange"));
        QObject::connect(change, &QAbstractButton::clicked, change,
                         [closeWith] { closeWith(MachineMemoryChoice::changeMachine); });
        actions.append(change);
        if (upgrade) {
            auto *upgradeButton = new OrvaneButton(QStringLiteral("Upgrade to ") + upgrade->label +
                                                       QStringLiteral(" · ") + upgrade->priceLabel(),
                                                   ThemeHelper::orvaneFilledButtonStyle());
            upgradeButton->setObjectName(QStringLiteral("machineMemoryUpgrade"));
            QObject::connect(upgradeButton, &QAbstractButton::clicked, upgradeButton,
                             [closeWith] { closeWith(MachineMemoryChoice::upgrade); });
            actions.append(upgradeButton);
        }
        options.actions = actions;
        auto *shell = new OrvaneDialogShell(options);
        shell->setObjectName(QStringLiteral("projectMachineOutOfMemoryDialog"));
        return shell;
    };
    AppDialogOptions options;
    options.routeSettings = QStringLiteral("ProjectMachineOutOfMemoryDialog");
    QCoro::Task<std::optional<QVariant>> shown = showAppDialog(context, builder, options);
    const std::optional<QVariant> answer = co_await std::move(shown);
    // A dismissal or a value that is not an int becomes 0, which matches neither branch below.
    // "Not now" gives 1 and also ends without action.
    const int choice = answer && answer->typeId() == QMetaType::Int ? answer->toInt() : 0;
    // The calling view may have been destroyed while the dialog was open, and the settings hook
    // may not be filled in. In either case the choice has no effect.
    if (choice == int(MachineMemoryChoice::changeMachine) && guard &&
        ORVANE_FILLED(ProjectViewHooks::installed().openMachineSettings)) {
        QCoro::Task<void> opening = ProjectViewHooks::installed().openMachineSettings(guard.data(), project);
        co_await std::move(opening);
    } else if (choice == int(MachineMemoryChoice::upgrade) && upgrade) {
        QCoro::Task<void> upgrading = upgradeAfterOutOfMemory(guard, project, *upgrade);
        co_await std::move(upgrading);
    }
}

// Connects ProjectMachineChoiceHelper to the dialogs of this program by filling its question
// slots. It has to run before the helper needs to ask; running it again just replaces the slots
// with equal ones.
void installProjectMachineQuestions()
{
    ProjectMachineChoiceHelper::Questions &questions = ProjectMachineChoiceHelper::questions();
    questions.askStillOn = [](QWidget *context, ProjectMachineStillOnCopy copy) {
        // Hands the task to the helper without awaiting it here, so the helper does the waiting
        // and receives an empty answer if the user dismisses the question.
        return showProjectMachineBusyDialog(context, copy);
    };
    questions.confirm = [](QWidget *context, QString title, QString message, QString confirmLabel,
                           QString cancelLabel) {
        ConfirmDialogOptions options;
        options.cancelLabel = cancelLabel;
        return showOrvaneConfirmDialog(context, title, message, confirmLabel, options);
    };
}

} // namespace orvane
