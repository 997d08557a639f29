#pragma once

#include "app/core/clock.h"
#include "app/project/project_machine_runtime.h"
#include "app/project/project_machine_still_on_copy.h"
#include "app/project/project_model.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;

namespace orvane {

class OrvaneButton;
class OrvaneDialogShell;
class ProjectMachinePlanPicker;
class ProjectMachinePresencePoll;

// What the machine-choice dialog closes with.
struct ProjectMachineDialogChoice {
    ProjectMachinePlan plan;
    // Possibly fresher than the one the dialog was given.
    ProjectModel project;
    // The user chose to turn the running machine off.
    bool replaceConfirmed = false;
};

using ProjectReadyWait = std::function<QCoro::Task<std::optional<ProjectModel>>()>;
// Runs once the chooser has its answer, before it closes: the opening flow's
// commit, whose machine read may take its whole time limit. Meanwhile the
// chooser stays up with its progress bar and takes no other answer, so the
// user sees that the choice is being carried out.
using ProjectMachineChoiceSettle = std::function<QCoro::Task<void>(ProjectMachineDialogChoice choice)>;

QString projectMachineKindIcon(ProjectMachineStillOnKind kind);
QColor projectMachineToneColor(ProjectMachineStillOnTone tone);

// The view of a still-on situation: a tinted callout with the kind icon and
// the lead, then the body.
class ProjectMachineStillOnMessage : public QWidget {
    Q_OBJECT
public:
    explicit ProjectMachineStillOnMessage(const ProjectMachineStillOnCopy &copy, QWidget *parent = nullptr);
    QLabel *leadLabel() const { return m_lead; }
    QLabel *bodyLabel() const { return m_body; }

private:
    QLabel *m_lead;
    QLabel *m_body;
};

// The keep button (cancel style) and the amber stop button.
QList<QWidget *> projectMachineStillOnActions(const ProjectMachineStillOnCopy &copy, std::function<void()> keep,
                                              std::function<void()> stop);

// The machine-choice dialog's content. It moves checking -> pick (as soon as
// the project is ready and, for the owner, a runtime is at hand, or after 8 s)
// and pick -> warn when the owner picks another plan while a machine is on.
class ProjectMachineOpenDialog : public QWidget {
    Q_OBJECT
public:
    enum class Gate { checking, warn, pick };
    static constexpr qint64 giveUpMs = 8000;

    ProjectMachineOpenDialog(bool canChange, const ProjectModel &project, ProjectReadyWait waitUntilReady,
                             QWidget *parent = nullptr);
    ~ProjectMachineOpenDialog() override;

    Gate gate() const { return _gate; }
    const ProjectMachinePlan &selected() const { return _selected; }
    OrvaneDialogShell *shell() const { return m_shell; }
    ProjectMachinePlanPicker *picker() const { return m_picker; }
    QLabel *ownerNote() const { return m_ownerNote; }
    QProgressBar *checkingBar() const { return m_checkingBar; }
    const std::optional<ProjectMachineDialogChoice> &result() const { return m_result; }
    void setSettle(ProjectMachineChoiceSettle settle) { m_settle = std::move(settle); }
    // The answer is given and its settle runs: the dialog waits for it.
    bool isSettling() const { return m_settling; }

    void pick(const ProjectMachinePlan &plan);
    void keep();
    void chooseStop();

Q_SIGNALS:
    // The dialog is done: with a result, or none when the project never
    // became ready.
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Return or Enter that reaches the dialog itself (no tile holds the
    // keyboard yet) takes the plan shown as chosen, as the tile would.
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<void> refreshRunning(QPointer<ProjectMachineOpenDialog> self);
    static QCoro::Task<void> awaitReady(QPointer<ProjectMachineOpenDialog> self, ProjectReadyWait wait);
    static QCoro::Task<void> settleThenClose(QPointer<ProjectMachineOpenDialog> self, ProjectMachineChoiceSettle settle,
                                             ProjectMachineDialogChoice choice);

    void syncGate();
    void giveUpChecking();
    std::optional<ProjectMachineStillOnCopy> noticeFor(const ProjectMachineRuntime &runtime) const;
    void finish(std::optional<ProjectMachineDialogChoice> result);
    void closeWith(std::optional<ProjectMachineDialogChoice> result);
    void rebuild();
    void focusSelectedTile();
    static void focusSelectedTileIfShown(ProjectMachinePlanPicker *picker);

    bool m_dialogCanChange;
    ProjectMachinePlan _selected;
    ProjectModel _project;
    bool _canChange;
    bool _accessReady;
    Gate _gate = Gate::checking;
    std::optional<ProjectMachineStillOnCopy> _stillOn;
    std::optional<ProjectMachineRuntime> _runtime;
    QString _runningPlanId;
    std::optional<ProjectMachinePlan> _pendingPick;
    TimerHandle _giveUpTimer;
    int m_shownPresence = -1;

    bool m_finished = false;
    bool m_settling = false;
    ProjectMachineChoiceSettle m_settle;
    std::optional<ProjectMachineDialogChoice> m_result;
    ProjectMachinePresencePoll *m_poll = nullptr;
    QWidget *m_holder = nullptr;
    OrvaneDialogShell *m_shell = nullptr;
    ProjectMachinePlanPicker *m_picker = nullptr;
    QLabel *m_ownerNote = nullptr;
    QProgressBar *m_checkingBar = nullptr;
};

// The machine choice before a project opens; none when dismissed. A choice
// is answered only once `settle` (when given) has run.
QCoro::Task<std::optional<ProjectMachineDialogChoice>> showProjectMachineOpenDialog(bool canChange, QWidget *context,
                                                                                  ProjectModel project,
                                                                                  ProjectReadyWait waitUntilReady = {},
                                                                                  ProjectMachineChoiceSettle settle = {});

// Explains a machine that is still on; none when dismissed.
QCoro::Task<std::optional<ProjectMachineBusyChoice>> showProjectMachineBusyDialog(QWidget *context,
                                                                                  ProjectMachineStillOnCopy copy);

// The offer of a larger machine after the project ran out of memory.
QCoro::Task<void> showProjectMachineOutOfMemoryDialog(QWidget *context, ProjectModel project);

// Gives the plan choice its questions: the busy dialog and the confirmation.
void installProjectMachineQuestions();

} // namespace orvane
