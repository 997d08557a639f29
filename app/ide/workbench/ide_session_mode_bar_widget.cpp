/*
 * Builds the editor's top bar once as a fixed frame of back button, identity, surface toggle and
 * trailing slot, then refills parts of it as state changes. The project and navigator controllers
 * both trigger rebuild, which renews the back label and the identity every time but the trailing
 * controls only when the project differs. A second path comes from the slot's resize events:
 * crossing the compact width rebuilds the trailing controls alone. Replaced widgets are hidden at
 * once and deleted later, so pointers handed out by the getters hold only until the next rebuild.
 */
#include "app/ide/workbench/ide_session_mode_bar_widget.h"

#include "app/core/app_container.h"
#include "app/ide/workbench/ide_mode_bar_firebase_button.h"
#include "app/ide/workbench/ide_mode_bar_publish_button.h"
#include "app/ide/workbench/ide_mode_bar_settings_button.h"
#include "app/ide/workbench/ide_mode_bar_support_button.h"
#include "app/ide/workbench/ide_token_balance_chip_widget.h"
#include "app/project/project_editor_presence_eye_widget.h"
#include "app/ide/workbench/workbench_surface_toggle_widget.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/orvane_back_destination_helper.h"
#include "app/platform/orvane_desktop_chrome.h"
#include "app/platform/project_type.h"
#include "app/project/controller_project.h"
#include "app/project/dashboard/project_icon_widget.h"
#include "app/project/version/cloud_sync_toolbar_widget.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_toolbar_action_cluster.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "app/ui/orvane_toolbar_band.h"
#include "app/ui/theme_values.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvane {

namespace {

constexpr int kModeBarControlHeight = 28;

// One line, cut with an ellipsis when the bar is narrow.
class ModeBarElidedLabel : public QLabel {
public:
    ModeBarElidedLabel(const QString &text, double size, int weight, QRgb color, QWidget *parent)
        : QLabel(text, parent)
    {
        // A title holding markup characters is measured as the literal text that paintEvent draws.
        setTextFormat(Qt::PlainText);
        setFont(orvaneFont(size, weight));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, rgba(color));
        setPalette(palette);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }
    // A plain label asks for its whole text as minimum width; zero lets the layout squeeze it, and
    // the height is kept so the line is not cut.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        // The text is cut only for painting, so text() and the size hint still carry the full
        // string and the label grows back when there is room.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

// The faint line between back and the identity.
QWidget *modeBarIdentityDivider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("windowBarIdentityDivider"));
    line->setFixedSize(1, 14);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, rgba(OrvaneColors::hairline));
    line->setPalette(palette);
    return line;
}

// The trailing controls keep a copy of the project, so they are rebuilt when
// any of it changes, not only when another project opens.
bool modeBarSameProject(const std::optional<ProjectModel> &a, const std::optional<ProjectModel> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    // machineOnlineUntil is compared besides the map, so a change in it alone also counts as a
    // difference. Two empty projects were already found equal above.
    return a->machineOnlineUntil == b->machineOnlineUntil && a->toMap() == b->toMap();
}

} // namespace

IdeSessionModeBarWidget::IdeSessionModeBarWidget(QString title, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_titleText(std::move(title)), m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("ideSessionModeBar"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(0);

    auto *left = new QWidget(content);
    left->setObjectName(QStringLiteral("modeBarLeft"));
    auto *leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->setSpacing(0);
    m_back = new OrvaneToolbarBackButton(QStringLiteral("Projects"), [this] {
        if (m_onBack) {
            // The call goes through a local copy, because going back may destroy this bar and
            // m_onBack with it while the function is still running.
            std::function<void()> back = m_onBack;
            back();
        }
    });
    m_back->setObjectName(QStringLiteral("modeBarBack"));
    leftRow->addWidget(m_back);
    leftRow->addSpacing(10);
    leftRow->addWidget(modeBarIdentityDivider(left));
    leftRow->addSpacing(12);
    m_identity = new QWidget;
    m_identity->setFixedHeight(22);
    m_identityRow = new QHBoxLayout(m_identity);
    m_identityRow->setContentsMargins(0, 0, 0, 0);
    m_identityRow->setSpacing(0);
    auto *identityRegion = new OrvaneDesktopTitleBarDragRegion(m_identity, false, left);
    identityRegion->setObjectName(QStringLiteral("modeBarIdentityRegion"));
    identityRegion->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    leftRow->addWidget(identityRegion, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The identity has no stretch and keeps to its preferred width, so this empty drag region
    // takes what is left of the left half.
    auto *leftFill = new OrvaneDesktopTitleBarDragRegion(nullptr, true, left);
    leftFill->setObjectName(QStringLiteral("modeBarLeftDrag"));
    leftFill->setFixedHeight(kModeBarControlHeight);
    leftRow->addWidget(leftFill, 1);
    row->addWidget(left, 1);

    m_toggle = new WorkbenchSurfaceToggleWidget(false, content);
    m_toggle->setFixedHeight(kModeBarControlHeight);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);

    m_trailingSlot = new QWidget;
    m_trailingRow = new QHBoxLayout(m_trailingSlot);
    m_trailingRow->setContentsMargins(0, 0, 0, 0);
    m_trailingRow->setSpacing(0);
    // The stretch stays at the front for the bar's whole life; the controls are added after it and
    // so stand at the right end.
    m_trailingRow->addStretch(1);
    auto *right = new OrvaneDesktopTitleBarDragBackdrop(m_trailingSlot, content);
    right->setObjectName(QStringLiteral("modeBarRightDrag"));
    // Both sides ignore their contents' width and have stretch 1, so they stay equally wide and
    // the toggle does not shift when a title or a chip grows. A content width of 1000 with a
    // toggle of 192 leaves (1000 - 8 - 192) / 2 = 400 for each.
    right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(right, 1);
    // Compactness follows the slot's own width, not the bar's, so the slot is watched here.
    m_trailingSlot->installEventFilter(this);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new OrvaneToolbarBand(content, this));

    connect(&appContainer().read<ControllerProject>(), &ChangeNotifier::changed, this, [this] { rebuild(); });
    connect(&appContainer().read<ControllerNavigator>(), &ChangeNotifier::changed, this, [this] { rebuild(); });
    // The first fill needs the back button and both rows, so it comes last. No trailing controls
    // exist yet, so this call makes them too.
    rebuild();
}

std::optional<ProjectModel> IdeSessionModeBarWidget::openProject() const
{
    return appContainer().read<ControllerProject>().project();
}

bool IdeSessionModeBarWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_trailingSlot && event->type() == QEvent::Resize) {
        const bool compact = m_trailingSlot->width() < compactBelow;
        // Only a crossing rebuilds: going from 440 to 439 turns the controls compact, while 439 to
        // 300 changes nothing. Without this test every step of a window resize would remake them.
        if (compact != m_compact) {
            m_compact = compact;
            rebuildTrailing();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void IdeSessionModeBarWidget::rebuild()
{
    const std::optional<ProjectModel> project = openProject();
    const QStringList &stack = appContainer().read<ControllerNavigator>().routeStack();
    // The top of the stack is the current route, so the destination is the entry under it; a stack
    // of one or none has no destination.
    const std::optional<QString> below =
        stack.size() >= 2 ? std::optional<QString>(stack.at(stack.size() - 2)) : std::nullopt;
    const QString label = OrvaneBackDestinationHelper::labelForRoute(
        below, project ? std::optional<QString>(project->name) : std::optional<QString>(m_titleText));
    m_back->setLabel(label, OrvaneBackDestinationHelper::tooltipFor(label));
    rebuildIdentity(project);
    // The route only moves the back label; the trailing controls follow the
    // project alone, and some of them ask the store when they are made.
    if (!m_trailing || !modeBarSameProject(project, m_trailingProject))
        rebuildTrailing();
}

void IdeSessionModeBarWidget::rebuildIdentity(const std::optional<ProjectModel> &project)
{
    // takeAt hands the layout item to the caller, so it is deleted here, but the widget inside it
    // is not owned by the item and needs its own deletion. Spacings come through as items without
    // a widget.
    while (QLayoutItem *item = m_identityRow->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (project) {
        m_identityRow->addWidget(new ProjectIconWidget(*project, 22, m_identity));
        m_identityRow->addSpacing(6);
    }
    // The labels are new after each rebuild, so m_title and m_type are set again and a label
    // fetched earlier must not be kept.
    m_title = new ModeBarElidedLabel(m_titleText, 14, 700, OrvaneColors::text, m_identity);
    m_title->setObjectName(QStringLiteral("modeBarTitle"));
    m_identityRow->addWidget(m_title, 1);
    m_identityRow->addSpacing(8);
    // Without a project the type line still needs a type, and flutter_app stands in for it.
    const QString typeId = project ? project->typeId : QStringLiteral("flutter_app");
    m_type = new ModeBarElidedLabel(ProjectType::fromId(typeId).label, 12, 400, OrvaneColors::mutedText, m_identity);
    m_type->setObjectName(QStringLiteral("modeBarType"));
    m_identityRow->addWidget(m_type);
    if (project) {
        m_identityRow->addSpacing(8);
        m_identityRow->addWidget(new ProjectEditorPresenceEyeWidget(project->uid, {}, m_identity));
    }
}

void IdeSessionModeBarWidget::rebuildTrailing()
{
    // The guarded pointer is null on the first fill, when there is nothing to take away.
    if (m_trailing) {
        m_trailingRow->removeWidget(m_trailing);
        m_trailing->hide();
        m_trailing->deleteLater();
    }
    const std::optional<ProjectModel> project = openProject();
    // Remembered for every build, also one caused by a width change, so the next rebuild compares
    // with what the controls really hold.
    m_trailingProject = project;
    auto *controls = new QWidget(m_trailingSlot);
    controls->setObjectName(QStringLiteral("modeBarTrailing"));
    controls->setFixedHeight(kModeBarControlHeight);
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The old chip lives until its deferred deletion, so the guard alone would still return it;
    // clearing it keeps the getter null when no project is open.
    m_versionChip = nullptr;
    if (project) {
        m_versionChip = new CloudSyncToolbarWidget(*project, m_compact);
        QList<QWidget *> actions{m_versionChip, new IdeModeBarPublishButton(*project, m_compact),
                                 new IdeModeBarSupportButton(*project, m_compact)};
        if (ProjectType::fromId(project->typeId).supportsFirebase)
            actions << new IdeModeBarFirebaseButton(*project, m_compact);
        row->addWidget(new OrvaneToolbarActionCluster(actions, Qt::Horizontal, controls));
        row->addSpacing(6);
    }
    // The balance belongs to no project, so it is shown even when none is open.
    row->addWidget(new IdeTokenBalanceChipWidget(m_compact, controls));
    if (project) {
        row->addSpacing(8);
        row->addWidget(new IdeModeBarSettingsButton(*project, controls));
    }
    m_trailingRow->addWidget(controls, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_trailing = controls;
}

// Out of line: the guarded children are complete only here.
IdeSessionModeBarWidget::~IdeSessionModeBarWidget() = default;

} // namespace orvane
