/*
 * Builds the start-up screen and runs the initialisation behind it. The constructor lays out brand
 * and progress panel, subscribes to ControllerFirstView and schedules start() for after the first
 * frame, so something is on screen before the work begins. From then on the controller holds the
 * progress and error state, and render() copies it into the panel after each change. A failed
 * start comes back through the panel's retry signal, which repeats only the app initialisation.
 */
#include "app/shell/first_view.h"

#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/first_frame_report.h"
#include "app/core/spawn.h"
#include "app/platform/navigator_pop_guard.h"
#include "app/shell/controller_first_view.h"
#include "app/shell/init_app_helper.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {
// The order matters: the view's own preparation completes first, then the controller is told the
// video is over, and only then does the app initialisation run.
QCoro::Task<void> runFirstViewStart(QPointer<FirstView> view)
{
    auto &controller = appContainer().read<ControllerFirstView>();
    // The host of this platform has no launch splash to hide.
    co_await controller.initFirstView();
    controller.onVideoFinished();
    co_await InitAppHelper::instance().initApp(true);
}
} // namespace

FirstView::FirstView(QWidget *parent) : FirstViewBackgroundWidget(parent)
{
    setObjectName(QStringLiteral("FirstView"));
    new NavigatorPopGuard(this, [] { return false; });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Free height is split 4 to 5 above and below the brand, which puts it slightly above the
    // middle: 450 spare pixels become 200 above and 250 below.
    column->addStretch(4);
    m_brand = new FirstViewBrandWidget(this);
    column->addWidget(m_brand, 0, Qt::AlignHCenter);
    column->addStretch(5);
    auto *panelRow = new QHBoxLayout();
    m_panel = new FirstViewProgressPanelWidget(this);
    panelRow->addStretch(1);
    panelRow->addWidget(m_panel);
    panelRow->addStretch(1);
    column->addLayout(panelRow);
    m_bottomGap = new QWidget(this);
    column->addWidget(m_bottomGap);

    connect(m_panel, &FirstViewProgressPanelWidget::retryRequested, this, &FirstView::retry);
    watch<ControllerFirstView>(this, [this] { render(); });
    // Fills the panel once by hand, so it shows the current state before the first change notice.
    render();
    afterFrame(this, [this] { start(); });
}

void FirstView::start()
{
    // Without an installed sequence (a view shown on its own) there is
    // nothing to start.
    if (m_started || !InitAppHelper::isInstalled())
        return;
    // Set before spawning, so a second call can't launch the sequence twice. Leaving early because
    // nothing is installed keeps it false, and a later call can still start.
    m_started = true;
    spawn(runFirstViewStart(QPointer<FirstView>(this)), QStringLiteral("FirstView.start"));
}

void FirstView::retry()
{
    auto &controller = appContainer().read<ControllerFirstView>();
    // The retry action exists only while an error is shown.
    if (!controller.initError())
        return;
    // Clearing the error first makes a second click return at the check above until a new error is
    // set.
    controller.setInitError(std::nullopt);
    spawn(InitAppHelper::instance().initApp(true), QStringLiteral("FirstView.retry"));
}

void FirstView::render()
{
    auto &c = appContainer().read<ControllerFirstView>();
    m_panel->setState(c.loadingValue(), c.calculateProgressBarColor(), c.isSlowConnection(), c.initError(),
                      c.progressLabel(), c.percentText());
}

void FirstView::paintEvent(QPaintEvent *event)
{
    FirstViewBackgroundWidget::paintEvent(event);
    // The first screen of every start: its first paint ends the start-up
    // time the benchmark reports.
    FirstFrameReport::markFramePainted();
}

void FirstView::resizeEvent(QResizeEvent *event)
{
    FirstViewBackgroundWidget::resizeEvent(event);
    // The panel takes 42 % of the width, kept between 280 and 420 pixels: a width of 800 gives
    // 336, 600 gives 280 instead of 252, and 1200 gives 420 instead of 504.
    const int panelWidth = std::clamp(int(std::lround(width() * 0.42)), 280, 420);
    m_panel->setFixedWidth(panelWidth);
    // The 0.18 equals the background's default brand fraction, so logo and glow grow together.
    // Changing one alone shifts their proportion.
    m_brand->setBrandSize(int(std::lround(width() * 0.18)));
    m_bottomGap->setFixedHeight(int(std::lround(height() * 0.07)));
}

} // namespace orvane
