#pragma once

#include "app/core/clock.h"
#include "app/project/project_machine_runtime.h"
#include "app/project/project_model.h"
#include "app/ui/orvane_animation_controller.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvane {

class ControllerProjectMachine;

// The machine controller the machine views read: the registry's, unless a
// test installed another (nullptr restores the registry's).
ControllerProjectMachine &machineViewsController();
void setMachineViewsControllerForTest(ControllerProjectMachine *controller);

QColor machinePresenceColor(MachinePresence presence);

// The presence a project's machine shows, from the machine controller, the
// open project and the version history's opening cover.
MachinePresence machinePresenceFor(const ProjectModel &project);

// An 8 px coloured dot with a glow; it pulses while the machine is busy.
class MachinePresenceDotWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 pulseMs = 900;
    static constexpr double lowestOpacity = 0.35;

    explicit MachinePresenceDotWidget(MachinePresence presence, QWidget *parent = nullptr);

    MachinePresence presence() const { return m_presence; }
    void setPresence(MachinePresence presence);
    bool isPulsing() const { return m_pulse != nullptr; }
    double dotOpacity() const;

    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MachinePresence m_presence;
    std::unique_ptr<OrvaneAnimationController> m_pulse;
};

// Keeps a project's machine state fresh while it is shown: a forced refresh
// when it appears or its project changes, then a plain one every 2 s (the
// controller's throttle decides whether the gateway is asked).
class ProjectMachinePresencePoll : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 intervalMs = 2000;

    ProjectMachinePresencePoll(const QString &projectId, QWidget *child, QWidget *parent = nullptr);
    ~ProjectMachinePresencePoll() override;

    QString projectId() const { return m_projectId; }
    void setProjectId(const QString &projectId);
    QWidget *child() const { return m_child; }
    bool isPolling() const { return m_timer.isActive(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh(bool force);

    QString m_projectId;
    QWidget *m_child;
    TimerHandle m_timer;
};

// The dot of a project card: the project's presence, kept fresh by a poll.
class ProjectMachinePresenceDot : public QWidget {
    Q_OBJECT
public:
    explicit ProjectMachinePresenceDot(const ProjectModel &project, QWidget *parent = nullptr);

    void setProject(const ProjectModel &project);
    MachinePresenceDotWidget *dot() const { return m_dot; }
    ProjectMachinePresencePoll *poll() const { return m_poll; }

private:
    void rebuild();

    ProjectModel m_project;
    MachinePresenceDotWidget *m_dot;
    ProjectMachinePresencePoll *m_poll;
};

// One plan of the picker: icon, label, size, agents, price and note, with
// the plan's presence dot in its corner.
class ProjectMachinePlanTile : public QWidget {
    Q_OBJECT
public:
    ProjectMachinePlanTile(const ProjectMachinePlan &plan, bool selected, std::function<void()> onTap,
                           MachinePresence presence, QWidget *parent = nullptr);

    const ProjectMachinePlan &plan() const { return m_plan; }
    bool isSelected() const { return m_selected; }
    bool isTappable() const { return bool(m_onTap); }
    MachinePresenceDotWidget *dot() const { return m_dot; }
    QString labelText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    ProjectMachinePlan m_plan;
    bool m_selected;
    bool m_hovered = false;
    std::function<void()> m_onTap;
    MachinePresenceDotWidget *m_dot;
    OrvaneAnimationController m_hover{this, 200};
};

// The row of the three pickable plans.
class ProjectMachinePlanPicker : public QWidget {
    Q_OBJECT
public:
    using PickAction = std::function<void(const ProjectMachinePlan &plan)>;
    using PresenceLookup = std::function<MachinePresence(const QString &planId)>;
    static constexpr int gap = 8;
    static constexpr int unboundedTileWidth = 148;

    // `bounded`: the row fills the picker's width; otherwise it takes only
    // the room of tiles of the unbounded width.
    ProjectMachinePlanPicker(const QString &selectedPlanId, PickAction onPick, PresenceLookup presence,
                             bool bounded = true, QWidget *parent = nullptr);

    static int tileWidthFor(std::optional<int> maxWidth);
    const QList<ProjectMachinePlanTile *> &tiles() const { return m_tiles; }
    QSize tileSize() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeTiles();

    bool m_bounded;
    QList<ProjectMachinePlanTile *> m_tiles;
};

} // namespace orvane
