#pragma once

#include "app/project/project_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace orvane {

class ProjectMachinePlanPicker;
class ProjectMachinePresencePoll;

// The machine section of the IDE settings: the plan line, the switching
// state and the plan picker, which only the owner can use.
class ProjectMachinePlanPanel : public QWidget {
    Q_OBJECT
public:
    explicit ProjectMachinePlanPanel(const ProjectModel &project, QWidget *parent = nullptr);

    // The open project when it is this one, else the dashboard's copy, else
    // the one the panel was given.
    ProjectModel shownProject() const;
    bool isOwner() const;

    QLabel *statusLine() const { return m_status; }
    QLabel *switchingLine() const { return m_switching; }
    QProgressBar *switchingBar() const { return m_bar; }
    QLabel *ownerNote() const { return m_ownerNote; }
    ProjectMachinePlanPicker *picker() const { return m_picker; }

    void choose(const ProjectMachinePlan &plan);

private:
    static QCoro::Task<void> runChoice(QPointer<ProjectMachinePlanPanel> self, ProjectMachinePlan plan,
                                       ProjectModel project);
    void rebuild();

    ProjectModel m_project;
    QLabel *m_status = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_switching = nullptr;
    QLabel *m_ownerNote = nullptr;
    ProjectMachinePlanPicker *m_picker = nullptr;
    ProjectMachinePresencePoll *m_poll = nullptr;
    QWidget *m_pickerHolder = nullptr;
    QString m_shownKey;
};

} // namespace orvane
