/*
 * Merges what several controllers report about a project's machine into one presence, paints it as
 * a dot, and draws the row of tiles a machine plan is picked from. machinePresenceFor() does the
 * merging; a project's dot calls it again on each change signal of the machine, project and git
 * controllers and hands a differing result to its dot widget. The poll widget around that dot asks
 * the machine controller for refreshes while it is shown and keeps no result itself. The picker
 * builds its tiles once, in its constructor, and a tap on a tile runs the pick action with that
 * tile's plan.
 */
#include "app/project/machine/project_machine_presence_views.h"

#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/controller_project_machine.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/theme_values.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr QRgb planTileSurface = 0xFF1A1A26;
constexpr QRgb planTileBorder = 0x33242736;

// An id that matches neither case gets the laptop icon, so a tile has an icon whatever its plan.
QString planTileIcon(const QString &planId)
{
    if (planId == QLatin1String("private"))
        return QStringLiteral("desktop_windows");
    if (planId == QLatin1String("large"))
        return QStringLiteral("dns");
    return QStringLiteral("laptop");
}

// Hands out a reference to the pointer itself, so one function serves both the reader and the
// setter below. Null means that the container's controller is used; the pointer does not own its
// target.
ControllerProjectMachine *&machineViewsOverride()
{
    static ControllerProjectMachine *controller = nullptr;
    return controller;
}

} // namespace

// Looked up afresh on each call. A project dot connects to the controller that is current when the
// dot is built, so a replacement has to be installed before that.
ControllerProjectMachine &machineViewsController()
{
    ControllerProjectMachine *controller = machineViewsOverride();
    return controller ? *controller : appContainer().read<ControllerProjectMachine>();
}

void setMachineViewsControllerForTest(ControllerProjectMachine *controller)
{
    machineViewsOverride() = controller;
}

QColor machinePresenceColor(MachinePresence presence)
{
    switch (presence) {
    case MachinePresence::online:
        return QColor::fromRgba(0xFF3FB950);
    case MachinePresence::processing:
        return QColor::fromRgba(0xFFF7951F);
    case MachinePresence::offline:
        break;
    }
    return QColor::fromRgba(0xFFEF4444);
}

// The checks run from strongest to weakest and the first match wins. For example, an armed switch
// shows processing even when the runtime says online, and the project's stored online flag counts
// only when the runtime is unknown and reads offline.
MachinePresence machinePresenceFor(const ProjectModel &project)
{
    const ControllerProjectMachine &machine = machineViewsController();
    const ControllerProjectGit &git = appContainer().read<ControllerProjectGit>();
    const std::optional<ProjectModel> &open = appContainer().read<ControllerProject>().project();
    const bool isOpen = open && open->uid == project.uid;
    // The git controller follows one project at a time, so its cover counts only when its id is
    // this project's. Without the comparison one project's cover would colour the dots of the
    // others.
    const bool attached = git.projectId() && *git.projectId() == project.uid;
    const bool coverVisible = attached && git.isOpenCoverVisible();

    if (machine.switchArmedFor(project.uid))
        return MachinePresence::processing;
    const ProjectMachineRuntime runtime = machine.runtimeFor(project.uid);
    // While the cover hides the open project its machine is taken to be starting, so offline turns
    // into processing here; an online runtime is left to the next check.
    if (isOpen && coverVisible && runtime.presence != MachinePresence::online)
        return MachinePresence::processing;
    // A known runtime is final, even when it says offline. The weaker hints below must not
    // overrule it.
    if (runtime.known)
        return runtime.presence;
    // Offline in an unknown runtime proves nothing and falls through to the hints, while any other
    // presence is already information worth showing.
    if (runtime.presence != MachinePresence::offline)
        return runtime.presence;
    // The last hints are the flag stored with the project, or the project being open with git
    // attached and the cover gone.
    if (project.isMachineOnline() || (isOpen && attached && !coverVisible))
        return MachinePresence::online;
    return MachinePresence::offline;
}

// ---- Dot ------------------------------------------------------------------

MachinePresenceDotWidget::MachinePresenceDotWidget(MachinePresence presence, QWidget *parent)
    : QWidget(parent), m_presence(presence)
{
    // The glow has a radius of 7, so its 14 px circle fits with 1 px to spare on each side.
    setFixedSize(16, 16);
    setAttribute(Qt::WA_TranslucentBackground);
    m_presence = MachinePresence::offline;
    setPresence(presence);
    setToolTip(machinePresenceLabel(presence));
}

// Whether m_pulse exists is the pulsing state. Setting processing again therefore keeps the
// running animation and its phase, and leaving processing destroys it, which brings the opacity
// back to 1.
void MachinePresenceDotWidget::setPresence(MachinePresence presence)
{
    const bool wasPulsing = m_pulse != nullptr;
    m_presence = presence;
    setToolTip(machinePresenceLabel(presence));
    const bool pulse = presence == MachinePresence::processing;
    if (pulse && !wasPulsing) {
        m_pulse = std::make_unique<OrvaneAnimationController>(this, pulseMs);
        m_pulse->setOnTick([this] { update(); });
        // Each end of the run starts the opposite direction, so the pulse swings back and forth
        // until m_pulse is reset.
        m_pulse->setOnStatus([this](OrvaneAnimationController::Status status) {
            if (!m_pulse)
                return;
            if (status == OrvaneAnimationController::Status::completed)
                m_pulse->reverse();
            else if (status == OrvaneAnimationController::Status::dismissed)
                m_pulse->forward();
        });
        // Starting at 1 and running down lets the pulse begin at the full opacity of a still dot,
        // without a jump.
        m_pulse->setValue(1.0);
        m_pulse->reverse();
    } else if (!pulse && wasPulsing) {
        m_pulse.reset();
    }
    update();
}

double MachinePresenceDotWidget::dotOpacity() const
{
    if (!m_pulse)
        return 1.0;
    // Maps the animation's 0 to 1 onto 0.35 to 1, so a value of 0.5 gives an opacity of 0.675.
    return lowestOpacity + (1.0 - lowestOpacity) * m_pulse->value();
}

void MachinePresenceDotWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(dotOpacity());
    QColor color = machinePresenceColor(m_presence);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The glow: the colour at 55 % fading out over about the blur radius.
    QRadialGradient glow(centre, 7.0);
    QColor glowColor = color;
    glowColor.setAlphaF(0.55);
    // Half of radius 7 is 3.5 px, just inside the solid dot of radius 4 drawn later, so the
    // visible part of the glow is already fading when it leaves the dot's edge.
    glow.setColorAt(0.5, glowColor);
    glowColor.setAlphaF(0.0);
    glow.setColorAt(1.0, glowColor);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, 7.0, 7.0);
    painter.setBrush(color);
    painter.drawEllipse(centre, 4.0, 4.0);
}

// ---- Poll -----------------------------------------------------------------

ProjectMachinePresencePoll::ProjectMachinePresencePoll(const QString &projectId, QWidget *child, QWidget *parent)
    : QWidget(parent), m_projectId(projectId), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adding the child to the layout makes this widget its parent, so the child is deleted along
    // with the poll.
    if (child)
        layout->addWidget(child);
}

ProjectMachinePresencePoll::~ProjectMachinePresencePoll()
{
    // The timer's callback uses this object, so it must not fire once destruction has begun.
    m_timer.cancel();
}

// An unchanged id causes no request. A new one is refreshed at once, even while hidden, and a
// running timer needs no restart because each tick reads the current id.
void ProjectMachinePresencePoll::setProjectId(const QString &projectId)
{
    if (projectId == m_projectId)
        return;
    m_projectId = projectId;
    refresh(true);
}

void ProjectMachinePresencePoll::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt also sends show events when a minimised window is restored. A timer that still runs then
    // must not be doubled.
    if (m_timer.isActive())
        return;
    refresh(true);
    m_timer = Clock::instance().periodic(intervalMs, this, [this](const TimerHandle &) { refresh(false); });
}

void ProjectMachinePresencePoll::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The next show finds no active timer and so begins with a forced refresh again.
    m_timer.cancel();
}

// A blank id sends no request but leaves the timer running, so polling takes effect once a real id
// is set.
void ProjectMachinePresencePoll::refresh(bool force)
{
    const QString id = m_projectId.trimmed();
    if (id.isEmpty())
        return;
    ControllerProjectMachine &machine = machineViewsController();
    spawn(machine.refreshRuntime(id, force), QStringLiteral("ProjectMachinePresencePoll.refresh"));
}

// ---- Project dot ----------------------------------------------------------

ProjectMachinePresenceDot::ProjectMachinePresenceDot(const ProjectModel &project, QWidget *parent)
    : QWidget(parent), m_project(project)
{
    // Created without a parent; the poll built on the next line adopts it through its layout.
    m_dot = new MachinePresenceDotWidget(machinePresenceFor(project));
    m_poll = new ProjectMachinePresencePoll(project.uid, m_dot, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_poll);
    setFixedSize(16, 16);
    // These three connections cover the controllers machinePresenceFor() reads. A source added
    // there needs a connection here too, or the dot would go stale.
    connect(&machineViewsController(), &ChangeNotifier::changed, this, [this] { rebuild(); });
    watch<ControllerProject>(this, [this] { rebuild(); });
    watch<ControllerProjectGit>(this, [this] { rebuild(); });
}

void ProjectMachinePresenceDot::setProject(const ProjectModel &project)
{
    // Stored before the poll is told, because the refresh it starts may lead to a rebuild, which
    // reads m_project.
    m_project = project;
    m_poll->setProjectId(project.uid);
    rebuild();
}

void ProjectMachinePresenceDot::rebuild()
{
    const MachinePresence presence = machinePresenceFor(m_project);
    // Skipping an equal presence spares a repaint on each unrelated controller change.
    if (presence != m_dot->presence())
        m_dot->setPresence(presence);
}

// ---- Tile -----------------------------------------------------------------

ProjectMachinePlanTile::ProjectMachinePlanTile(const ProjectMachinePlan &plan, bool selected,
                                               std::function<void()> onTap, MachinePresence presence,
                                               QWidget *parent)
    : QWidget(parent), m_plan(plan), m_selected(selected), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("planTile_") + plan.id);
    // Tests the member, since the parameter was moved from in the initialiser list and may be
    // empty by now.
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A pickable plan is picked from the keyboard as with a click.
    setFocusPolicy(m_onTap ? Qt::TabFocus : Qt::NoFocus);
    setAccessibleName(plan.label);
    OrvaneFocusRing::track();
    m_dot = new MachinePresenceDotWidget(presence, this);
    m_dot->move(8, 8);
    setToolTip(QString());
    m_hover.setOnTick([this] { update(); });
}

QString ProjectMachinePlanTile::labelText() const
{
    return m_plan.label;
}

void ProjectMachinePlanTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = rgba(OrvaneColors::accent);
    const QColor muted = rgba(OrvaneColors::mutedText);
    // The half-pixel inset puts the 1 px border on pixel centres, so it is drawn sharp and stays
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_selected ? accent : QColor::fromRgba(planTileSurface);
    if (m_selected)
        fill.setAlphaF(0.08);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    painter.fillPath(path, fill);
    // The tint's alpha grows with the hover animation: a value of 0.5 gives half of it. Selected
    // tiles and tiles without a tap show no hover.
    if (m_onTap && !m_selected && m_hover.value() > 0) {
        QColor tint = rgba(OrvaneColors::hoverTint);
        tint.setAlphaF(tint.alphaF() * m_hover.value());
        painter.fillPath(path, tint);
    }
    painter.setPen(QPen(m_selected ? accent : QColor::fromRgba(planTileBorder), 1.0));
    painter.drawPath(path);

    const double inner = width() - 16.0;
    double y = 10.0;
    OrvaneIcons::paint(painter, QRectF(8, y, inner, 32), planTileIcon(m_plan.id), 32, m_selected ? accent : muted);
    y += 32 + 8;
    // Draws at the current y and then moves y down by the full height of the requested lines, even
    // if the text is shorter. A single line is elided to the inner width; several lines wrap
    // instead.
    auto line = [&](const QString &text, const QFont &font, const QColor &color, int lines = 1) {
        painter.setFont(font);
        painter.setPen(color);
        const QFontMetrics metrics(font);
        const int height = metrics.height() * lines;
        if (lines == 1) {
            painter.drawText(QRectF(8, y, inner, height), Qt::AlignHCenter | Qt::AlignTop,
                             metrics.elidedText(text, Qt::ElideRight, int(inner)));
        } else {
            painter.drawText(QRectF(8, y, inner, height), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
        }
        y += height;
    };
    line(m_plan.label, orvaneFont(13, 700), rgba(OrvaneColors::text));
    y += 6;
    line(m_plan.sizeLabel(), orvaneFont(11), muted);
    line(QString::number(m_plan.agents) + QStringLiteral(" agents at once"), orvaneFont(11), muted);
    y += 8;
    line(m_plan.priceLabel(), orvaneFont(13, 700), m_selected ? accent : rgba(OrvaneColors::text));
    y += 2;
    line(m_plan.note, orvaneFont(11), muted, 2);
    OrvaneFocusRing::paintIfShown(this, painter, QRectF(rect()), 10);
}

void ProjectMachinePlanTile::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool activates = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    // Enter on the numeric keypad carries the keypad modifier, so that one is ignored. With Ctrl,
    // Shift or another modifier the key goes to the base class and can reach the parent.
    if (!m_onTap || !activates || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Repeats are accepted but do nothing, so holding the key down picks once.
    if (event->isAutoRepeat())
        return;
    // The tap may replace the picker and this tile with it.
    std::function<void()> tap = m_onTap;
    tap();
}

void ProjectMachinePlanTile::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void ProjectMachinePlanTile::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ProjectMachinePlanTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The widget that took the press also gets the release, so dragging off the tile before
    // letting go cancels the pick.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        // The tap may replace the picker and this tile with it.
        std::function<void()> tap = m_onTap;
        tap();
        // Returns without calling the base class, because this tile may no longer exist after the
        // tap.
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ProjectMachinePlanTile::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    m_hover.forward();
    QWidget::enterEvent(event);
}

void ProjectMachinePlanTile::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_hover.reverse();
    QWidget::leaveEvent(event);
}

// ---- Picker ---------------------------------------------------------------

ProjectMachinePlanPicker::ProjectMachinePlanPicker(const QString &selectedPlanId, PickAction onPick,
                                                   PresenceLookup presence, bool bounded, QWidget *parent)
    : QWidget(parent), m_bounded(bounded)
{
    setObjectName(QStringLiteral("projectMachinePlanPicker"));
    for (const ProjectMachinePlan &plan : ProjectMachinePlan::pickable()) {
        // Stays empty without a pick action, which makes the tiles inert: arrow cursor, no
        // keyboard focus, no hover tint.
        std::function<void()> tap;
        // Action and plan are captured by value, since the tap runs long after this constructor
        // has returned.
        if (onPick)
            tap = [onPick, plan] { onPick(plan); };
        // Read once per tile. The picker does not follow later changes; a tile's dot has to be
        // updated from outside or the picker rebuilt.
        const MachinePresence tilePresence = presence ? presence(plan.id) : MachinePresence::offline;
        m_tiles.append(new ProjectMachinePlanTile(plan, plan.id == selectedPlanId, tap, tilePresence, this));
    }
    QSizePolicy policy(bounded ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    placeTiles();
}

int ProjectMachinePlanPicker::tileWidthFor(std::optional<int> maxWidth)
{
    if (!maxWidth)
        return unboundedTileWidth;
    // Two gaps are taken off before dividing by three. A width of 500 gives (500 - 16) / 3 = 161,
    // 700 gives 228 capped to 200, and 10 would give a negative width, which becomes 0.
    return std::max(0, std::min((*maxWidth - 2 * gap) / 3, 200));
}

QSize ProjectMachinePlanPicker::tileSize() const
{
    const int w = tileWidthFor(m_bounded ? std::optional<int>(width()) : std::nullopt);
    return QSize(w, w + 36);
}

QSize ProjectMachinePlanPicker::sizeHint() const
{
    const int w = unboundedTileWidth;
    // Three tiles of 148 and two gaps of 8 make 460 by 184.
    return QSize(3 * w + 2 * gap, w + 36);
}

// Has to use the same formula as tileSize(), or the layout would reserve a height that does not
// fit the tiles.
int ProjectMachinePlanPicker::heightForWidth(int width) const
{
    return tileWidthFor(m_bounded ? std::optional<int>(width) : std::nullopt) + 36;
}

void ProjectMachinePlanPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTiles();
}

void ProjectMachinePlanPicker::placeTiles()
{
    const QSize size = tileSize();
    const int row = 3 * size.width() + 2 * gap;
    // Capped tiles leave room at the sides, which is split evenly: in a width of 800 the row takes
    // 616 and starts at 92. A row wider than the widget starts at 0.
    int x = std::max(0, (width() - row) / 2);
    for (ProjectMachinePlanTile *tile : m_tiles) {
        tile->setGeometry(x, 0, size.width(), size.height());
        x += size.width() + gap;
    }
    // The unbounded row does not depend on the current width, so the resize this may cause
    // computes the same size again and comes to rest. A bounded picker fixes only its minimum
    // height and leaves the width to its layout.
    if (!m_bounded)
        setFixedSize(row, size.height());
    else
        setMinimumHeight(size.height());
}

} // namespace orvane
