/*
 * Keeps one progress dialog for however many long tasks overlap. The run template resets the
 * fraction, retains the host, awaits the task, shows an end state if one is wanted and releases
 * the host; the count of holders decides when the dialog closes. Updates build a whole new
 * snapshot from the current one and bind it, which stores it in the shared state and notifies the
 * listeners of ControllerIdeTask, among them GenericIdeTaskPanel, which refreshes the card.
 */
#include "app/ide/ide_task_progress_helper.h"

#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/spawn.h"
#include "app/ide/ide_task_progress_panel.h"
#include "app/ide/workbench/ide_modal_host_helper.h"
#include "app/platform/navigation_service.h"
#include "app/ui/ansi_escapes.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/theme_values.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// holdCount is the number of retains not yet released, dialogGeneration tells the present dialog
// from earlier ones, and highestFraction is the floor below which reported progress may not fall.
struct IdeTaskOverlayState {
    int holdCount = 0;
    std::optional<IdeTaskProgressSnapshot> current;
    bool dialogOpen = false;
    int dialogGeneration = 0;
    double highestFraction = 0.0;
};

IdeTaskOverlayState &ideTaskOverlay()
{
    static IdeTaskOverlayState state;
    return state;
}

void bindIdeTaskProgress(const IdeTaskProgressSnapshot &snapshot)
{
    ideTaskOverlay().current = snapshot;
    appContainer().read<ControllerIdeTask>().bind(snapshot);
}

QCoro::Task<void> awaitIdeTaskDialog(QPointer<QWidget> context, int generation)
{
    QCoro::Task<void> shown = GenericIdeTaskPanel::show(context.data());
    co_await std::move(shown);
    // A dialog may finish closing after its successor has opened: generation 1 ending while 2 is
    // current must not mark 2 as closed.
    if (ideTaskOverlay().dialogGeneration == generation)
        ideTaskOverlay().dialogOpen = false;
}

void ensureIdeTaskDialog()
{
    IdeTaskOverlayState &state = ideTaskOverlay();
    if (state.dialogOpen) {
        if (state.current)
            bindIdeTaskProgress(*state.current);
        return;
    }
    QWidget *context = NavigationService::currentContext();
    // With no widget to open over, the snapshot stays bound and dialogOpen stays false, so the
    // next retain tries again.
    if (!context)
        return;
    // The generation and the flag are set before the coroutine is spawned; if it ended at once,
    // setting dialogOpen afterwards would leave it true with no dialog.
    const int generation = ++state.dialogGeneration;
    state.dialogOpen = true;
    spawn(awaitIdeTaskDialog(QPointer<QWidget>(context), generation), QStringLiteral("IdeTaskProgressHelper.dialog"));
    if (state.current)
        bindIdeTaskProgress(*state.current);
}

// Pops only progress dialogs stacked on top; whatever else is open stays.
void dismissIdeTaskDialog()
{
    IdeTaskOverlayState &state = ideTaskOverlay();
    // A task that retained the host between dismissSafely and the end of the frame keeps its
    // dialog.
    if (state.holdCount >= 1)
        return;
    if (state.dialogOpen) {
        // The loop walks its own list, topmost route first, so it ends whatever pop does to the
        // set of open routes.
        QList<OrvaneModalRoute *> open = OrvaneModalRoutes::instance().open();
        while (!open.isEmpty() && !IdeModalHostHelper::shouldStopPoppingHost(open.last()->routeName())) {
            OrvaneModalRoute *top = open.takeLast();
            if (!top->isClosed())
                top->pop();
        }
        // Cleared here rather than when the route is gone, so a task starting right away opens a
        // new dialog instead of relying on the closing one.
        state.dialogOpen = false;
    }
    state.highestFraction = 0.0;
    state.current.reset();
    appContainer().read<ControllerIdeTask>().clear();
}

} // namespace

QString IdeTaskProgressSnapshot::resolvedPercentLabel() const
{
    // A set label such as Done wins over the fraction; without one, 0.426 gives 43%.
    if (percentLabel)
        return *percentLabel;
    if (progress)
        return QString::number(std::lround(*progress * 100)) + QLatin1Char('%');
    return QString();
}

void ControllerIdeTask::bind(const IdeTaskProgressSnapshot &snapshot)
{
    m_active = true;
    m_snapshot = snapshot;
    m_lastSnapshot = snapshot;
    notifyListeners();
}

void ControllerIdeTask::clear()
{
    m_active = false;
    m_snapshot.reset();
    m_lastSnapshot.reset();
    notifyListeners();
}

double MonotonicProgressFraction::advance(double fraction)
{
    double &highest = ideTaskOverlay().highestFraction;
    // std::clamp has no defined result for NaN, so such a report leaves the bar where it is.
    if (std::isnan(fraction))
        return highest;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    // After 0.4, a report of 0.3 still gives 0.4, and 1.7 gives 1.
    if (clamped > highest)
        highest = clamped;
    return highest;
}

void MonotonicProgressFraction::reset()
{
    ideTaskOverlay().highestFraction = 0.0;
}

QCoro::Task<void> IdeTaskProgressHelper::retainHost(QString detail, QString icon, QString title)
{
    IdeTaskOverlayState &state = ideTaskOverlay();
    // Read before the count goes up: an overlapping task keeps the title and progress already
    // shown, while the first one starts at 0%.
    const bool alreadyHeld = state.holdCount >= 1 && state.current.has_value();
    ++state.holdCount;
    if (!alreadyHeld)
        bindIdeTaskProgress(IdeTaskProgressSnapshot{title, detail, icon, 0.0, QStringLiteral("0%")});
    ensureIdeTaskDialog();
    co_return;
}

QCoro::Task<void> IdeTaskProgressHelper::releaseHost()
{
    IdeTaskOverlayState &state = ideTaskOverlay();
    // The test for zero lets a release that comes after dismissSafely pass without making the
    // count negative.
    if (state.holdCount > 0 && --state.holdCount == 0)
        dismissIdeTaskDialog();
    co_return;
}

void IdeTaskProgressHelper::dismissSafely()
{
    IdeTaskOverlayState &state = ideTaskOverlay();
    state.holdCount = 0;
    if (state.dialogOpen || state.current)
        afterFrame(nullptr, [] { dismissIdeTaskDialog(); });
}

void IdeTaskProgressHelper::updateMessage(const QString &title)
{
    // This refers to the shared snapshot, so next must be complete before bindIdeTaskProgress
    // overwrites it. With no snapshot yet, progress stays unset and the bar is indeterminate.
    const std::optional<IdeTaskProgressSnapshot> &current = ideTaskOverlay().current;
    IdeTaskProgressSnapshot next;
    next.title = title;
    next.detail = current && !current->detail.isEmpty() ? current->detail : defaultDetail;
    next.icon = current ? current->icon : QStringLiteral("sync");
    if (current) {
        next.progress = current->progress;
        next.percentLabel = current->percentLabel;
    }
    bindIdeTaskProgress(next);
}

void IdeTaskProgressHelper::updateProgress(const QString &detail, double fraction, std::optional<QString> title)
{
    const std::optional<IdeTaskProgressSnapshot> current = ideTaskOverlay().current;
    // A late report must not bring a snapshot back after the overlay was cleared.
    if (!current)
        return;
    const double shown = MonotonicProgressFraction::advance(fraction);
    IdeTaskProgressSnapshot next{title.value_or(current->title), detail, current->icon, shown,
                                 QString::number(std::lround(shown * 100)) + QLatin1Char('%')};
    bindIdeTaskProgress(next);
}

QString IdeTaskProgressHelper::stripAnsi(const QString &text)
{
    return stripAnsiEscapes(text);
}

bool IdeTaskProgressHelper::isMeaningfulTaskLine(const QString &line)
{
    static const QRegularExpression bracketed(QStringLiteral("^\\[.*\\]$"));
    static const QRegularExpression punctuationOnly(QStringLiteral("^[{}\\[\\],:\"]*$"));
    const QString text = stripAnsi(line).trimmed();
    // Drops scraps such as "ok"; further down a bare "[INFO]" is refused, while "[INFO] Building"
    // passes.
    if (text.size() < 3)
        return false;
    if (punctuationOnly.match(text).hasMatch())
        return false;
    if (text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}')))
        return false;
    if (text.contains(QLatin1String("Fetching available Firebase projects")))
        return false;
    return !bracketed.match(text).hasMatch();
}

void IdeTaskProgressHelper::updateFromLog(const QString &logText)
{
    const QStringList lines = stripAnsi(logText).split(QLatin1Char('\n'));
    std::optional<QString> chosen;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && isMeaningfulTaskLine(line))
            chosen = line;
    }
    if (!chosen)
        return;
    constexpr int kIdeTaskTitleMax = 80;
    constexpr int kIdeTaskTitleKept = 77;
    // A line of 80 characters stays whole; one of 81 becomes its first 77 and a one-character
    // ellipsis, 78 in all.
    if (chosen->size() > kIdeTaskTitleMax)
        chosen = chosen->left(kIdeTaskTitleKept) + QChar(0x2026);
    updateMessage(*chosen);
}

int IdeTaskProgressHelper::holdCount()
{
    return ideTaskOverlay().holdCount;
}

bool IdeTaskProgressHelper::isDialogOpen()
{
    return ideTaskOverlay().dialogOpen;
}

QCoro::Task<void> IdeTaskProgressHelper::showTerminalProgress(IdeTaskProgressSnapshot snapshot)
{
    // Bound directly, past MonotonicProgressFraction, so the bar of a failed task can drop to 0.
    bindIdeTaskProgress(snapshot);
    co_await Clock::delay(terminalHoldMs);
}

GenericIdeTaskPanel::GenericIdeTaskPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("genericIdeTaskPanel"));
    auto *column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    watch<ControllerIdeTask>(this, [this] { rebuild(); });
    // retainHost binds its snapshot before it opens the dialog, so without this call the panel
    // would stay empty until the next notification.
    rebuild();
}

void GenericIdeTaskPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyPadding();
}

void GenericIdeTaskPanel::applyPadding()
{
    const QWidget *top = window();
    // Until the window is visible the panel's own width stands in, and showEvent applies the
    // padding again. A width of 1400 gives 28.
    const double windowWidth = top && top != this && top->isVisible() ? top->width() : width();
    const int padding = int(std::lround(0.02 * windowWidth));
    layout()->setContentsMargins(padding, padding, padding, padding);
}

void GenericIdeTaskPanel::rebuild()
{
    const ControllerIdeTask &task = appContainer().read<ControllerIdeTask>();
    const std::optional<IdeTaskProgressSnapshot> shown = task.snapshot() ? task.snapshot()
                                                         : task.active()  ? task.lastSnapshot()
                                                                          : std::nullopt;
    if (!shown) {
        delete m_panel;
        m_panel = nullptr;
        return;
    }
    if (m_panel) {
        m_panel->setSnapshot(*shown);
        return;
    }
    m_panel = new IdeTaskProgressPanel(*shown, this);
    layout()->addWidget(m_panel);
    layout()->setAlignment(m_panel, Qt::AlignCenter);
    applyPadding();
}

QCoro::Task<void> GenericIdeTaskPanel::show(QWidget *context)
{
    DialogBuilder builder = [](OrvaneModalRoute *) -> QWidget * { return new GenericIdeTaskPanel; };
    AppDialogOptions options;
    // Neither a click outside nor Escape may close the dialog while a task holds it; the route
    // name is what dismissIdeTaskDialog tests before popping.
    options.barrierDismissible = false;
    options.closeOnEscape = false;
    options.routeSettings = IdeTaskProgressHelper::routeName;
    QCoro::Task<std::optional<QVariant>> shown = showAppDialog(context, builder, options);
    co_await std::move(shown);
}

} // namespace orvane
