/*
 * Puts the device buttons and the run toolbar in one row and keeps both on the platform stored
 * behind the sources. A chosen device goes through storeTarget() and is then read back by
 * follow(), so the stored value decides what is shown. follow() also runs on each change of the
 * debug controller. A stored platform that normalizing would change is shown normalized at once
 * and written back after the frame.
 */
#include "app/ide/preview/preview_run_cluster_widget.h"

#include "app/core/after_frame.h"
#include "app/ide/controller_debug.h"
#include "app/ide/preview/preview_run_toolbar_widget.h"
#include "app/ide/preview/preview_scale_down_box.h"
#include "app/ide/preview/preview_target_platform_buttons.h"
#include "app/ide/workbench/ide_native_cursor_region.h"
#include "app/toolchain/preview_target_platform_helper.h"
#include "app/ui/ide_panel_header.h"

#include <QHBoxLayout>
#include <QPointer>

namespace orvane {

PreviewRunClusterWidget::PreviewRunClusterWidget(std::shared_ptr<PreviewRunToolbarSources> sources, QWidget *parent)
    : QWidget(parent), m_sources(std::move(sources))
{
    const PreviewTargetPlatform target = PreviewTargetPlatformHelper::normalizePlatform(storedTarget());
    m_targets = new PreviewTargetPlatformButtons(
        m_sources, target, [this](PreviewTargetPlatform chosen) { storeTarget(chosen); }, true);
    // The whole row is scaled below, so the toolbar must not shrink itself
    // a second time inside it.
    m_toolbar = new PreviewRunToolbarWidget(m_sources, target, true);

    auto *row = new QWidget();
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    rowLayout->addWidget(m_targets, 0, Qt::AlignLeft | Qt::AlignVCenter);
    rowLayout->addSpacing(6);
    rowLayout->addWidget(new IdePanelHeaderBar(m_toolbar, Qt::AlignLeft | Qt::AlignVCenter, false), 0,
                         Qt::AlignLeft | Qt::AlignVCenter);

    m_scale = new PreviewScaleDownBox(row, Qt::AlignLeft | Qt::AlignVCenter);
    m_region = new IdeNativeCursorRegion(m_scale, IdePointerHitCursor::click);
    // The cursor region has no layout, so the row's growth (a stop button
    // coming) would not reach the bar around the cluster otherwise.
    connect(m_scale, &PreviewScaleDownBox::naturalSizeChanged, this, [this] { updateGeometry(); });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_region);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(&m_sources->debug(), &ChangeNotifier::changed, this, &PreviewRunClusterWidget::follow);
    follow();
}

QSize PreviewRunClusterWidget::sizeHint() const
{
    const QSize natural = m_scale->sizeHint();
    // Only the width follows the row; the height is 36 whatever the row asks for.
    return QSize(natural.width(), defaultHeight);
}

// A minimum width of 0 lets the bar squeeze the cluster below its natural width, which is when the
// scale box has to shrink the row.
QSize PreviewRunClusterWidget::minimumSizeHint() const { return QSize(0, defaultHeight); }

PreviewTargetPlatform PreviewRunClusterWidget::storedTarget() const
{
    return m_sources->storedPreviewPlatform();
}

void PreviewRunClusterWidget::storeTarget(PreviewTargetPlatform target)
{
    m_sources->storePreviewPlatform(target);
    // Called directly, so the buttons and the toolbar update even if storing sends no change
    // signal. If it does send one, follow() runs twice with the same result.
    follow();
}

void PreviewRunClusterWidget::follow()
{
    const PreviewTargetPlatform stored = storedTarget();
    const PreviewTargetPlatform normalized = PreviewTargetPlatformHelper::normalizePlatform(stored);
    m_targets->setSelected(normalized);
    m_toolbar->setTarget(normalized);
    m_scale->update();
    // One pending write-back is enough, so further changes before it runs stop here.
    if (stored == normalized || m_normalizeScheduled)
        return;
    // Storing from inside the controller's own notification would notify
    // again while its listeners still run.
    m_normalizeScheduled = true;
    // The widget may be destroyed before the scheduled call runs.
    QPointer<PreviewRunClusterWidget> self(this);
    AfterFrame::schedule(this, [self] {
        if (!self)
            return;
        // Cleared before storeTarget(), so the follow() it runs can schedule again if the stored
        // value still needs normalizing.
        self->m_normalizeScheduled = false;
        // Read again, because another device may have been chosen since the call was scheduled,
        // and writing back the earlier value would undo that choice.
        const PreviewTargetPlatform now = self->storedTarget();
        const PreviewTargetPlatform fixed = PreviewTargetPlatformHelper::normalizePlatform(now);
        if (now != fixed)
            self->storeTarget(fixed);
    });
}

} // namespace orvane
