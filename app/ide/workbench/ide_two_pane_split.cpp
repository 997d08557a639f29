/*
 * Lays out two panes with a draggable gap between them. Setters change state and call relayout(),
 * which derives the limits, settles the leading width, turns both widths into whole pixels and
 * places slots, gap and drag overlay. The width comes from this split alone or, with a shared
 * layout and a role, from widths other splits also use. Content is mounted when its pane first
 * gets a width. After a layout, the divider's place on screen is sent to the host once the frame
 * is done, so the host can start drags there.
 */
#include "app/ide/workbench/ide_two_pane_split.h"

#include "app/core/after_frame.h"
#include "app/ide/workbench/ide_pane_resize_bus.h"
#include "app/ide/workbench/ide_split_pointer_capture_helper.h"
#include "app/ide/workbench/ide_symmetric_split_helper.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// Pixels for a width that may be anything a crossed clamp gave.
int twoPaneSplitPixels(double width, int room)
{
    // NaN, infinite and negative widths become 0, and the result never exceeds the room: 300.5 in
    // a room of 300 gives 300.
    if (!std::isfinite(width) || width <= 0 || room <= 0)
        return 0;
    return std::min(room, int(std::lround(width)));
}


} // namespace

IdeTwoPaneSplit::IdeTwoPaneSplit(QWidget *leading, QWidget *trailing, QWidget *parent) : QWidget(parent)
{
    m_content = {leading, trailing};
    // Must come before the loop, which parents the content to slots created here.
    buildChrome();
    for (int pane = 0; pane < 2; ++pane) {
        if (m_content[pane]) {
            // Built already: kept out of sight until its slot first gets a width.
            m_content[pane]->setParent(m_slot[pane]);
            m_content[pane]->hide();
        }
    }
}

// The factories are only stored; ensureMounted() runs each one when its pane first has a width, so
// a pane that stays collapsed is never built.
IdeTwoPaneSplit::IdeTwoPaneSplit(PaneFactory leading, PaneFactory trailing, QWidget *parent) : QWidget(parent)
{
    m_factory = {std::move(leading), std::move(trailing)};
    buildChrome();
}

void IdeTwoPaneSplit::buildChrome()
{
    m_slot[0] = new QWidget(this);
    m_slot[0]->setObjectName(QStringLiteral("ide_split_leading"));
    m_slot[1] = new QWidget(this);
    m_slot[1]->setObjectName(QStringLiteral("ide_split_trailing"));
    m_gap = new QWidget(this);
    m_gap->setObjectName(QStringLiteral("ide_split_gap"));
    m_divider = new QWidget(m_gap);
    m_divider->setObjectName(QStringLiteral("ide_split_drag_handle"));
    m_divider->setCursor(Qt::SplitHCursor);
    m_divider->setMouseTracking(true);
    m_divider->installEventFilter(this);
    // Covers the whole split during a drag, so the panes beneath do not get the mouse and the
    // resize cursor stays. relayout() shows and raises it.
    m_overlay = new QWidget(this);
    m_overlay->setObjectName(QStringLiteral("ide_split_drag_overlay"));
    m_overlay->setCursor(Qt::SplitHCursor);
    m_overlay->installEventFilter(this);
    m_overlay->hide();

    auto &capture = IdeSplitPointerCaptureHelper::instance();
    m_hitStripId = capture.takeHitStripId();
    // The handler sits in a process-wide object, so it must not keep a bare pointer to this split.
    const QPointer<IdeTwoPaneSplit> self(this);
    capture.registerHitStrip(m_hitStripId, [self] {
        if (self)
            self->armFromNativeHitStrip();
    });
}

IdeTwoPaneSplit::~IdeTwoPaneSplit()
{
    IdeSplitPointerCaptureHelper::instance().unregisterHitStrip(m_hitStripId);
    // A split that goes mid-drag must not leave the whole process "resizing".
    if (m_armed)
        IdeSplitPointerCaptureHelper::instance().stop();
    m_armed = false;
    m_dragging = false;
    m_pendingDelta = 0;
    // Ends the bus drag only if this split has one open, so a drag of another split is not cut
    // short.
    if (m_busDragActive) {
        m_busDragActive = false;
        IdePaneResizeBus::instance().endDrag();
    }
}

// Forgets what was settled for the previous setup. A last container width of 0 also keeps the next
// layout from treating the change as a window resize.
void IdeTwoPaneSplit::startOver()
{
    m_leadingWidth.reset();
    m_lastContainerWidth = 0;
    m_lastPositive = {0, 0};
}

// The layout is borrowed: the destructor does not free it, so it must outlive its use here.
void IdeTwoPaneSplit::setSharedLayout(IdeSessionSplitLayout *layout)
{
    if (layout == m_sharedLayout)
        return;
    m_sharedLayout = layout;
    startOver();
    relayout();
}

void IdeTwoPaneSplit::setRole(std::optional<IdeSessionSplitRole> role)
{
    if (role == m_role)
        return;
    m_role = role;
    startOver();
    relayout();
}

void IdeTwoPaneSplit::setExplorerAvailable(bool available)
{
    if (available == m_explorerAvailable)
        return;
    m_explorerAvailable = available;
    startOver();
    relayout();
}

bool IdeTwoPaneSplit::paneHoldsExplorer(int pane) const
{
    // The AI panel leads only in `aiExplorer`; the explorer trails only there.
    const bool aiLeads = m_role == IdeSessionSplitRole::aiExplorer;
    return pane == 0 ? !aiLeads : aiLeads;
}

void IdeTwoPaneSplit::setLeadingCollapsed(bool collapsed)
{
    setPaneCollapsed(0, collapsed);
}

void IdeTwoPaneSplit::setTrailingCollapsed(bool collapsed)
{
    setPaneCollapsed(1, collapsed);
}

void IdeTwoPaneSplit::setPaneCollapsed(int pane, bool collapsed)
{
    bool &flag = pane == 0 ? m_leadingCollapsed : m_trailingCollapsed;
    if (collapsed == flag)
        return;
    flag = collapsed;
    if (collapsed) {
        // Each collapse is reported once, with the width the pane had.
        m_collapseReported[pane] = false;
    } else {
        // Cleared so that the reopened pane gets a newly settled width. The shared width is
        // restored before relayout() because settling reads it, and editorAssistant stores 0 there
        // while the AI panel is collapsed.
        m_leadingWidth.reset();
        if (usesSharedLayout() && m_restoreWidth[pane])
            (paneHoldsExplorer(pane) ? m_sharedLayout->explorerWidth : m_sharedLayout->aiPanelWidth) =
                *m_restoreWidth[pane];
    }
    relayout();
}

void IdeTwoPaneSplit::setExplorerCollapsed(bool collapsed)
{
    if (collapsed == m_explorerCollapsed)
        return;
    m_explorerCollapsed = collapsed;
    relayout();
}

void IdeTwoPaneSplit::setAiCollapsed(bool collapsed)
{
    if (collapsed == m_aiCollapsed)
        return;
    m_aiCollapsed = collapsed;
    relayout();
}

// Only the placement changes sides; leading and trailing keep their meaning and their widths.
void IdeTwoPaneSplit::setMirrored(bool mirrored)
{
    if (mirrored == m_mirrored)
        return;
    m_mirrored = mirrored;
    relayout();
}

// The width is stored as given and bounded later in relayout(). Shared widths must be updated too,
// since settling outside a drag reads them and would overwrite m_leadingWidth. Roles whose shared
// width is on the trailing side store the remainder: 1000 available and leading 700 give an AI
// width of 300.
void IdeTwoPaneSplit::setLeadingWidth(double leading)
{
    m_leadingWidth = leading;
    if (usesSharedLayout()) {
        const double w = windowWidth();
        const double a = limits(width(), w).available;
        auto &layout = *m_sharedLayout;
        switch (*m_role) {
        case IdeSessionSplitRole::explorerEditor:
        case IdeSessionSplitRole::explorerAi:
            layout.explorerWidth = leading;
            break;
        case IdeSessionSplitRole::aiExplorer:
            layout.aiPanelWidth = leading;
            break;
        case IdeSessionSplitRole::editorAssistant:
            layout.aiPanelWidth = a - leading;
            break;
        case IdeSessionSplitRole::editorTrailing:
            layout.setSidePanelsBundleWidth(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable, leading, w);
            break;
        case IdeSessionSplitRole::editorLeading:
            layout.setSidePanelsBundleWidth(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable, a - leading, w);
            break;
        }
    }
    relayout();
}

double IdeTwoPaneSplit::windowWidth() const
{
    return window()->width();
}

// Picks the minimum widths for the current role. Without a shared layout, and for explorerEditor,
// both are a fifth of the window; in other roles a collapsed pane mostly drops to 0 so its
// neighbour may take the room.
SplitLimits IdeTwoPaneSplit::limits(double splitWidth, double windowWidth) const
{
    const bool showGap = !hideGap();
    if (!usesSharedLayout() || *m_role == IdeSessionSplitRole::explorerEditor)
        return IdeSymmetricSplitHelper::limitsFor(m_leadingCollapsed, showGap, splitWidth, windowWidth);

    const double e = IdeSessionSplitLayout::explorerMin(windowWidth);
    // Here a is the AI panel's minimum, while the settling methods use a for the available width.
    // A window of 1200 gives e 240 and a 300.
    const double a = IdeSessionSplitLayout::aiMin(windowWidth);
    const auto bundleMin = [&] {
        return IdeSessionSplitLayout::sidePanelsBundleMin(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable,
                                                          windowWidth);
    };
    double leadingMin = e;
    double trailingMin = e;
    switch (*m_role) {
    case IdeSessionSplitRole::editorLeading:
        leadingMin = e;
        trailingMin = m_trailingCollapsed ? 0 : bundleMin();
        break;
    case IdeSessionSplitRole::editorTrailing:
        leadingMin = m_leadingCollapsed ? 0 : bundleMin();
        trailingMin = m_trailingCollapsed ? 0 : e;
        break;
    case IdeSessionSplitRole::aiExplorer:
        leadingMin = m_leadingCollapsed ? 0 : a;
        trailingMin = m_trailingCollapsed ? 0 : e;
        break;
    case IdeSessionSplitRole::explorerAi:
        leadingMin = m_leadingCollapsed ? 0 : e;
        trailingMin = m_trailingCollapsed ? 0 : a;
        break;
    case IdeSessionSplitRole::editorAssistant:
        // The limits do not exist yet at this point, so the gap is taken off by hand.
        leadingMin = m_sharedLayout->workspaceMinWidth(m_explorerCollapsed, m_explorerAvailable, windowWidth,
                                                       showGap ? splitWidth - IdeSymmetricSplitHelper::kGap
                                                               : splitWidth);
        trailingMin = m_trailingCollapsed ? 0 : a;
        break;
    // Already answered by the early return above.
    case IdeSessionSplitRole::explorerEditor:
        break;
    }
    return IdeSymmetricSplitHelper::limitsFor(m_leadingCollapsed, showGap, splitWidth, windowWidth, leadingMin,
                                              trailingMin);
}

void IdeTwoPaneSplit::reportCollapse(int pane, double width)
{
    if (m_collapseReported[pane])
        return;
    // Marked even when the width is 0, so a pane collapsed before it had a width uses up its
    // report without a callback.
    m_collapseReported[pane] = true;
    if (width > 0 && m_onCollapsed[pane])
        m_onCollapsed[pane](width);
}

// Decides the leading width for this layout: a running drag wins, then the shared layout, then
// this split's own width or default.
void IdeTwoPaneSplit::settleLeadingWidth(const SplitLimits &l, double box, double w)
{
    if ((m_armed || m_dragging) && m_leadingWidth) {
        // The drag owns the width.
        if (!usesSharedLayout())
            m_leadingWidth = std::min(*m_leadingWidth, l.leadingMaxLayout());
        // Kept current during the drag so that a window resize in the middle of it is not applied
        // again afterwards.
        m_lastContainerWidth = box;
        return;
    }
    if (usesSharedLayout()) {
        settleSharedLeadingWidth(l, box, w);
        // Updated only after settling, which compares the new container width with the old one.
        m_lastContainerWidth = box;
        return;
    }
    if (!m_leadingWidth) {
        m_leadingWidth = IdeSymmetricSplitHelper::defaultLeadingWidth(m_sizedPane, l, m_defaultFraction, w);
    } else if (box != m_lastContainerWidth && m_lastContainerWidth > 0 &&
               m_resizePolicy == IdeSplitResizePolicy::flexLeading) {
        // The trailing pane keeps its width; the leading one takes the change.
        const double trailing = m_lastContainerWidth - IdeSymmetricSplitHelper::kGap - *m_leadingWidth;
        // Container 1006 with leading 700 means trailing 300; growing to 1206 leaves 1200
        // available, so leading becomes 900 before clamping.
        m_leadingWidth = l.clampLeadingForLayout(l.available - trailing);
    }
    m_leadingWidth = std::min(*m_leadingWidth, l.leadingMaxLayout());
    m_lastContainerWidth = box;
}

// Reads the leading width out of the shared layout according to the role, and settles the stored
// widths on the way, so calling it can change what other splits see.
void IdeTwoPaneSplit::settleSharedLeadingWidth(const SplitLimits &l, double box, double w)
{
    auto &layout = *m_sharedLayout;
    const double a = l.available;
    const double e = IdeSessionSplitLayout::explorerMin(w);
    const double ai = IdeSessionSplitLayout::aiMin(w);
    switch (*m_role) {
    case IdeSessionSplitRole::explorerEditor:
        if (!m_explorerAvailable || m_leadingCollapsed) {
            // Reported before the width is overwritten with 0 on the next line.
            reportCollapse(0, m_leadingWidth.value_or(0));
            m_leadingWidth = 0;
        } else {
            m_leadingWidth = layout.resolveExplorerWidth(m_defaultFraction, w, a);
        }
        break;
    case IdeSessionSplitRole::editorAssistant: {
        layout.enforceOuterMins(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable, a, w);
        if (m_trailingCollapsed) {
            // The AI panel's width is the remainder, so it must be read before leading is set to
            // the full room: with 1000 available and leading 700 it reports 300.
            reportCollapse(1, m_leadingWidth ? a - *m_leadingWidth : 0);
            layout.aiPanelWidth = 0;
            m_leadingWidth = a;
            break;
        }
        const double workspaceMin = layout.workspaceMinWidth(m_explorerCollapsed, m_explorerAvailable, w, a);
        // Needs an earlier layout to compare with; changes of up to half a pixel are ignored.
        if (m_resizePolicy == IdeSplitResizePolicy::flexLeading && m_lastContainerWidth > 0 && m_leadingWidth &&
            std::abs(box - m_lastContainerWidth) > 0.5) {
            // The AI panel keeps its width while the window resizes.
            layout.aiPanelWidth = SplitLimits::boundedClamp(
                m_lastContainerWidth - IdeSymmetricSplitHelper::kGap - *m_leadingWidth, ai, a - workspaceMin);
        }
        const double aiWidth = layout.resolveAiPanelWidth(m_defaultFraction, w, a, workspaceMin);
        m_leadingWidth = layout.clampWorkspaceLeading(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable,
                                                      a - aiWidth, a, w);
        break;
    }
    case IdeSessionSplitRole::explorerAi:
        if (!m_explorerAvailable || m_leadingCollapsed) {
            m_leadingWidth = 0;
        } else {
            m_leadingWidth = layout.resolveExplorerWidth(m_defaultFraction, w, a);
            // The result is not needed for the leading width; the call settles the shared AI
            // width.
            layout.resolveAiPanelWidth(0.25, w, a, e);
        }
        break;
    case IdeSessionSplitRole::aiExplorer:
        if (m_leadingCollapsed) {
            m_leadingWidth = 0;
        } else {
            // The AI panel is settled first because the explorer is then resolved within what it
            // leaves: 594 available and AI 300 leave 294.
            const double aiWidth = layout.resolveAiPanelWidth(0.25, w, a, ai);
            m_leadingWidth = aiWidth;
            layout.resolveExplorerWidth(0.2, w, a - aiWidth);
        }
        break;
    case IdeSessionSplitRole::editorTrailing:
        m_leadingWidth =
            layout.resolveSidePanelsBundleWidth(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable, w, a);
        break;
    case IdeSessionSplitRole::editorLeading:
        m_leadingWidth =
            a - layout.resolveSidePanelsBundleWidth(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable, w, a);
        break;
    }
}

// Builds, wraps and parents a pane's content once. Without content or a factory nothing is
// recorded, so later layouts try again.
void IdeTwoPaneSplit::ensureMounted(int pane)
{
    if (m_mounted[pane])
        return;
    if (!m_content[pane] && m_factory[pane]) {
        m_content[pane] = m_factory[pane]();
        // Dropped after its single use, which also frees whatever it captured.
        m_factory[pane] = {};
    }
    QWidget *content = m_content[pane];
    if (!content)
        return;
    QWidget *mounted = m_wrap[pane] ? m_wrap[pane](pane, content) : nullptr;
    if (!mounted)
        mounted = content;
    else if (content->parentWidget() != mounted)
        content->setParent(mounted);
    mounted->setParent(m_slot[pane]);
    m_mounted[pane] = mounted;
    // placePane() shows and hides only the wrapper, so the content inside it must be made visible
    // here.
    if (mounted != content)
        content->show();
}

void IdeTwoPaneSplit::placePane(int pane, int x, int width, int height)
{
    m_slot[pane]->setGeometry(x, 0, width, height);
    if (width > 0)
        ensureMounted(pane);
    QWidget *mounted = m_mounted[pane];
    if (!mounted)
        return;
    // A collapsed pane stays laid out at its last width, hidden, so it neither
    // paints nor takes input and comes back as it was.
    const int contentWidth = width > 0 ? width : twoPaneSplitPixels(m_lastPositive[pane], 1 << 24);
    // Anchored to the split's outer edge.
    const bool anchorLeft = (pane == 0) != m_mirrored;
    // An open pane fills its slot from 0. A collapsed right-hand pane last 300 wide sits at -300,
    // so its outer edge stays on the slot's right edge.
    mounted->setGeometry(anchorLeft ? 0 : width - contentWidth, 0, contentWidth, height);
    mounted->setVisible(width > 0);
}

// The one path by which state becomes geometry. Setting geometry or mounting content can call back
// into it, and m_inRelayout drops those nested calls.
void IdeTwoPaneSplit::relayout()
{
    // A split hidden on purpose (not shown yet, or inside a collapsed pane)
    // has no room to settle from; it lays out when shown again.
    if (m_inRelayout || isHidden())
        return;
    m_inRelayout = true;
    const int box = std::max(0, width());
    const int h = height();
    if (box <= 0) {
        // Not laid out yet: a width settled now would be from no room at all.
        m_inRelayout = false;
        return;
    }
    const double w = windowWidth();
    const SplitLimits l = limits(box, w);
    settleLeadingWidth(l, box, w);
    const double a = std::max(0.0, l.available);
    IdeSessionSplitLayout::PaneWidths widths;
    if (usesSharedLayout()) {
        widths = m_sharedLayout->applyPaneMins(*m_role, m_leadingWidth.value_or(0), w, a, m_leadingCollapsed,
                                               m_trailingCollapsed);
        // The shared layout has the last word on minimums, so its result is copied back for the
        // next layout and for drags.
        m_leadingWidth = widths.leading;
    } else if (m_leadingCollapsed) {
        widths = {0, a};
    } else if (m_trailingCollapsed) {
        widths = {a, 0};
    } else {
        widths.leading = SplitLimits::boundedClamp(m_leadingWidth.value_or(0), 0, a);
        widths.trailing = a - widths.leading;
    }
    m_laidOut = widths;
    const int gapPx = hideGap() ? 0 : std::min(box, int(IdeSymmetricSplitHelper::kGap));
    const int leadPx = twoPaneSplitPixels(widths.leading, box - gapPx);
    // Trailing gets at most what rounding left. In a box of 1006 with a gap of 6, widths 700.5 and
    // 299.5 become 701 and 299, never one pixel too many.
    const int trailPx = twoPaneSplitPixels(widths.trailing, box - gapPx - leadPx);
    if (leadPx > 0)
        m_lastPositive[0] = leadPx;
    if (trailPx > 0)
        m_lastPositive[1] = trailPx;
    // Mirrored, the same numbers put trailing at 0, the gap at 299 and leading at 305.
    placePane(0, m_mirrored ? trailPx + gapPx : 0, leadPx, h);
    placePane(1, m_mirrored ? 0 : leadPx + gapPx, trailPx, h);
    m_gap->setVisible(gapPx > 0);
    m_gap->setGeometry(m_mirrored ? trailPx : leadPx, 0, gapPx, h);
    m_divider->setGeometry(0, 0, gapPx, h);
    // The gap must lie above the slots to receive presses, and the overlay, raised later, above
    // the gap.
    m_gap->raise();
    const bool overlay = m_armed || m_dragging;
    m_overlay->setGeometry(0, 0, box, h);
    m_overlay->setVisible(overlay);
    if (overlay)
        m_overlay->raise();
    m_inRelayout = false;
    scheduleHitStripSync();
}

void IdeTwoPaneSplit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void IdeTwoPaneSplit::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // A move leaves the widths alone but shifts the divider on screen.
    scheduleHitStripSync();
}

void IdeTwoPaneSplit::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
    // Layouts asked for while the split was hidden were skipped, so they are made up for here.
    relayout();
}

void IdeTwoPaneSplit::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The sync then finds the divider invisible and withdraws its strip.
    scheduleHitStripSync();
}

// Qt sends a child no moveEvent when its window moves, though the strip's screen position changes,
// so the window's events are filtered. A split that is itself the window needs no filter, and
// after a change of window the old one is let go.
void IdeTwoPaneSplit::watchWindow()
{
    QWidget *top = window();
    if (top == m_watchedWindow || top == this)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
}

void IdeTwoPaneSplit::setRouteCovered(bool covered)
{
    if (covered == m_routeCovered)
        return;
    m_routeCovered = covered;
    if (covered && m_armed) {
        // A dialog opened over the page while the divider was pressed.
        AfterFrame::schedule(this, [this] { releaseSplitterPointer(); });
    }
    scheduleHitStripSync();
}

void IdeTwoPaneSplit::scheduleHitStripSync()
{
    // Several requests in one frame collapse into a single sync, and none is queued while
    // dragging.
    if (m_hitStripSyncScheduled || m_dragging)
        return;
    m_hitStripSyncScheduled = true;
    AfterFrame::schedule(this, [this] {
        // Cleared before the sync so a request made during it is queued rather than lost.
        m_hitStripSyncScheduled = false;
        syncHitStrip();
    });
}

// Brings the host's strip in line with the divider, in global coordinates: sent when it moved
// enough, withdrawn when the gap is hidden, covered or not visible.
void IdeTwoPaneSplit::syncHitStrip()
{
    auto &capture = IdeSplitPointerCaptureHelper::instance();
    if (!hideGap() && !m_routeCovered) {
        // A divider without a size yet leaves the strip last sent in place.
        if (m_divider->width() <= 0 || m_divider->height() <= 0)
            return;
        // isVisible() is false when any ancestor is hidden: a collapsed pane
        // or a surface kept off stage has no strip.
        if (m_divider->isVisible()) {
            const QRectF rect(m_divider->mapToGlobal(QPointF(0, 0)),
                              m_divider->mapToGlobal(QPointF(m_divider->width(), m_divider->height())));
            if (m_lastHitStrip && !IdeSplitPointerCaptureHelper::stripMoved(*m_lastHitStrip, rect))
                return;
            m_lastHitStrip = rect;
            capture.setHitStrip(m_hitStripId, rect, IdePointerHitCursor::resize);
            return;
        }
    }
    // Forgotten so that a divider returning to the same spot is sent again; compared with the old
    // rectangle it would count as unmoved.
    m_lastHitStrip.reset();
    capture.clearHitStrip(m_hitStripId);
}

} // namespace orvane
