/*
 * Builds the waiting screen once in the constructor, then keeps it current by pulling. rebuild()
 * asks the cover callback for a fresh snapshot and writes it into the labels and the bar. The
 * first show event starts two timers: the slow one advances the tip and calls rebuild(), the fast
 * one calls onFrame() for the shimmer and the tip's fade. Nothing here subscribes to the cover, so
 * a change appears at the next tip tick or when a caller invokes rebuild().
 */
#include "app/ide/workbench/cloud_workspace_prep_skeleton.h"

#include "app/core/app_container.h"
#include "app/ide/workbench/cloud_workspace_prep_ghost.h"
#include "app/platform/orvane_desktop_chrome.h"
#include "app/project/controller_project_git.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_toolbar_back_button.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// Frames of the shimmer and the tip's fade.
constexpr qint64 kPrepFrameMs = 40;
constexpr int kPrepBarSteps = 1000;

// The label is made without a parent; the layout it is added to reparents it to the status widget,
// which then owns it.
QLabel *prepLabel(const QString &objectName, int pointSize, bool bold, QRgb color)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    // Messages come from the machine's preparation: never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(pal);
    return label;
}

} // namespace

const QStringList &CloudWorkspacePrepSkeleton::tips()
{
    static const QStringList list{
        QStringLiteral("We're getting a computer ready for you to use this project."),
        QStringLiteral("The first open can take a few minutes. Don't close this screen."),
        QStringLiteral("If a lot of projects are opening at once, this takes a little longer."),
        QStringLiteral("Don't close this screen. Design and Dev open when this project is ready."),
    };
    return list;
}

QString CloudWorkspacePrepSkeleton::percentLabel(double progress)
{
    // NaN and infinity count as no progress, because rounding them to an integer gives no
    // meaningful value.
    const double value = std::isfinite(progress) ? progress : 0;
    // Rounds first and clamps after: 0.426 gives 43, 0.997 rounds to 100 and is held at 99, and a
    // negative value gives 0.
    const int percent = std::clamp(int(std::lround(value * 100)), 0, 99);
    return QString::number(percent) + QLatin1Char('%');
}

double CloudWorkspacePrepSkeleton::barValue(double progress)
{
    const double value = std::isfinite(progress) ? progress : 0;
    // The bar has its own limits, apart from the label's: at progress 0 it is filled to 0.05 while
    // the label reads 0%, and at 1 it stops at 0.94.
    return std::clamp(value, 0.05, 0.94);
}

CloudWorkspacePrepSkeleton::CoverSource CloudWorkspacePrepSkeleton::appCover()
{
    // The controller is looked up inside the lambda, on each call, so every rebuild() sees its
    // present state and not the state when the page was built.
    return [] {
        const ControllerProjectGit &git = appContainer().read<ControllerProjectGit>();
        return Cover{git.isOpenCoverVisible(), git.openCoverText(), git.openCoverProgress()};
    };
}

// Both callbacks may be empty: without `leave` the Back button does nothing, and without `cover` a
// default Cover is used, which keeps the content hidden.
CloudWorkspacePrepSkeleton::CloudWorkspacePrepSkeleton(std::function<void()> leave, CoverSource cover,
                                                       QWidget *parent)
    : QWidget(parent), m_leave(std::move(leave)), m_cover(std::move(cover))
{
    setObjectName(QStringLiteral("CloudWorkspacePrepSkeleton"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Everything visible sits in this child, so rebuild() can hide it all while the page itself
    // stays shown. Hiding the page instead would trigger hideEvent() and stop the frame timer.
    m_content = new QWidget(this);
    outer->addWidget(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *barRow = new QWidget;
    auto *barLayout = new QHBoxLayout(barRow);
    barLayout->setContentsMargins(8, 0, 8, 0);
    m_back = new OrvaneToolbarBackButton(
        QStringLiteral("Back"),
        [this] {
            if (m_leave)
                m_leave();
        },
        QStringLiteral("Back to projects"));
    barLayout->addWidget(m_back);
    barLayout->addStretch(1);
    column->addWidget(new OrvaneDesktopToolbarChrome(barRow, QColor::fromRgba(OrvaneColors::baseSurface)));

    m_ghost = new CloudWorkspacePrepGhost;
    // The stretch factor hands the outline all the height that the toolbar and the status block
    // leave over.
    column->addWidget(m_ghost, 1);

    auto *status = new QWidget;
    auto *statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(24, 16, 24, 32);
    statusColumn->setSpacing(8);
    statusColumn->setAlignment(Qt::AlignHCenter);
    m_title = prepLabel(QStringLiteral("prep_title"), 13, true, OrvaneColors::text);
    m_subtitle = prepLabel(QStringLiteral("prep_subtitle"), 11, false, OrvaneColors::mutedText);
    m_detail = prepLabel(QStringLiteral("prep_detail"), 10, false, OrvaneColors::faintText);
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("prep_progress"));
    m_bar->setRange(0, kPrepBarSteps);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setMaximumWidth(barMaxWidth);
    m_bar->setMinimumWidth(barMaxWidth / 2);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: #323848; border: none; border-radius: 3px; }"
                                        "QProgressBar::chunk { background: #F26623; border-radius: 3px; }"));
    m_percent = prepLabel(QStringLiteral("prep_percent"), 10, false, OrvaneColors::mutedText);
    m_tip = prepLabel(QStringLiteral("prep_tip"), 10, false, OrvaneColors::faintText);
    // The label takes ownership of the effect, so this pointer is valid only as long as the label
    // is.
    m_tipFade = new QGraphicsOpacityEffect(m_tip);
    m_tip->setGraphicsEffect(m_tipFade);
    statusColumn->addWidget(m_title);
    statusColumn->addWidget(m_subtitle);
    statusColumn->addWidget(m_detail);
    statusColumn->addWidget(m_bar, 0, Qt::AlignHCenter);
    statusColumn->addWidget(m_percent);
    statusColumn->addWidget(m_tip);
    column->addWidget(status);
    // Must come last: with a visible cover it goes on to call onFrame(), which uses the outline
    // and the fade effect without checking them for null.
    rebuild();
}

CloudWorkspacePrepSkeleton::~CloudWorkspacePrepSkeleton()
{
    // Both callbacks capture `this`, so neither may fire once destruction has begun.
    m_tipTimer.cancel();
    m_frameTimer.cancel();
}

void CloudWorkspacePrepSkeleton::rebuild()
{
    const Cover cover = m_cover ? m_cover() : Cover{};
    m_content->setVisible(cover.shown);
    // A hidden cover leaves the old texts and the shown tip untouched; the next visible rebuild
    // overwrites them.
    if (!cover.shown)
        return;
    // Four lines "A", "B", "C", "D" give title A, subtitle B and a detail holding C and D on
    // separate lines. With fewer lines, the labels that have no text are hidden and take no space.
    const QStringList lines = cover.message.split(QLatin1Char('\n'));
    m_title->setText(lines.value(0));
    m_subtitle->setVisible(lines.size() >= 2);
    m_subtitle->setText(lines.size() >= 2 ? lines[1].trimmed() : QString());
    m_detail->setVisible(lines.size() >= 3);
    m_detail->setText(lines.size() >= 3 ? lines.mid(2).join(QLatin1Char('\n')) : QString());
    m_barValue = barValue(cover.progress);
    m_bar->setValue(int(std::lround(m_barValue * kPrepBarSteps)));
    m_percent->setText(percentLabel(cover.progress));
    // The counter only grows and the remainder picks the tip: with four tips, a count of 5 shows
    // index 1. The text and the fade change only with the index, so rebuilding for new progress
    // does not restart the fade.
    const int tip = m_tipCounter % int(tips().size());
    if (tip != m_shownTip) {
        m_shownTip = tip;
        m_tip->setText(tips()[tip]);
        m_tipShownAt = Clock::instance().nowMs();
        // Applies the new tip's near-zero opacity at once; otherwise its text would show at the
        // previous tip's opacity until the next frame.
        onFrame();
    }
}

void CloudWorkspacePrepSkeleton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startTimers();
}

// Only the frame timer stops here. The tip timer runs on, so the tip still advances and the cover
// is still read while the page is hidden.
void CloudWorkspacePrepSkeleton::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Out of sight, nothing shimmers.
    m_frameTimer.cancel();
}

void CloudWorkspacePrepSkeleton::startTimers()
{
    // The tip timer and the shimmer's start time are set up once, however often the page is shown.
    // The frame timer stays outside this block because hideEvent() cancels it and each later show
    // has to start it again.
    if (!m_started) {
        m_started = true;
        m_shimmerStart = Clock::instance().nowMs();
        m_tipTimer = Clock::instance().periodic(tipPeriodMs, this, [this](const TimerHandle &) {
            ++m_tipCounter;
            rebuild();
        });
    }
    if (!m_frameTimer.isActive())
        m_frameTimer = Clock::instance().periodic(kPrepFrameMs, this, [this](const TimerHandle &) { onFrame(); });
}

double CloudWorkspacePrepSkeleton::tipOpacity() const { return m_tipFade->opacity(); }

void CloudWorkspacePrepSkeleton::onFrame()
{
    // Shimmer and fade are both computed from elapsed time, not from a count of frames, so late or
    // skipped frames cause no drift.
    const qint64 now = Clock::instance().nowMs();
    // Forward and back again: one swing each way per period.
    const qint64 phase = (now - m_shimmerStart) % (2 * shimmerMs);
    // A triangle wave from 0 to 1 and back: with 2400 ms each way, a phase of 1200 gives 0.5
    // rising and 3600 gives (4800 - 3600) / 2400 = 0.5 falling.
    const double swing = phase <= shimmerMs ? double(phase) / shimmerMs : double(2 * shimmerMs - phase) / shimmerMs;
    static const QEasingCurve prepShimmerCurve(QEasingCurve::InOutSine);
    // Maps the eased 0 to 1 onto the shade range 0.45 to 0.8; the midpoint 0.5 gives 0.625.
    m_ghost->setShade(prepShimmerCurve.valueForProgress(swing) * 0.35 + 0.45);
    // Linear over 280 ms, so 140 ms after the tip changed the opacity is 0.5; the clamp then holds
    // it at 1.
    m_tipFade->setOpacity(std::clamp(double(now - m_tipShownAt) / tipFadeMs, 0.0, 1.0));
}

} // namespace orvane
