#include "app/ide/workbench/ide_two_pane_split.h"

#include "app/core/after_frame.h"
#include "app/ide/workbench/ide_pane_resize_bus.h"
#include "app/ide/workbench/ide_session_split_layout.h"
#include "app/ide/workbench/ide_symmetric_split_helper.h"

#include <QMouseEvent>

#include <cmath>

namespace orvane {

IdeTwoPaneSplit::IdeTwoPaneSplit(QWidget *leading, QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_leading(leading), m_trailing(trailing), m_divider(new QWidget(this))
{
    if (leading)
        leading->setParent(this);
    if (trailing)
        trailing->setParent(this);
    m_divider->setObjectName(QStringLiteral("ideSplitDivider"));
    m_divider->setCursor(Qt::SplitHCursor);
    m_divider->setMouseTracking(true);
    m_divider->installEventFilter(this);
}

IdeTwoPaneSplit::~IdeTwoPaneSplit()
{
    // A split that goes mid-drag must not leave the whole process "resizing".
    m_dragging = false;
    m_pendingDelta = 0;
    if (m_busDragActive) {
        m_busDragActive = false;
        IdePaneResizeBus::instance().endDrag();
    }
}

void IdeTwoPaneSplit::setLeadingCollapsed(bool collapsed)
{
    m_leadingCollapsed = collapsed;
    relayout();
}

void IdeTwoPaneSplit::setTrailingCollapsed(bool collapsed)
{
    m_trailingCollapsed = collapsed;
    relayout();
}

void IdeTwoPaneSplit::setMirrored(bool mirrored)
{
    m_mirrored = mirrored;
    relayout();
}

void IdeTwoPaneSplit::setLeadingWidth(double width)
{
    m_leadingWidth = width;
    relayout();
}

double IdeTwoPaneSplit::windowWidth() const
{
    return window()->width();
}

SplitLimits IdeTwoPaneSplit::limits(double splitWidth, double windowWidth) const
{
    const bool showGap = !hideGap();
    if (!usesSharedLayout())
        return IdeSymmetricSplitHelper::limitsFor(m_leadingCollapsed, showGap, splitWidth, windowWidth);

    const double e = IdeSessionSplitLayout::explorerMin(windowWidth);
    const double a = IdeSessionSplitLayout::aiMin(windowWidth);
    const auto bundleMin = [&] {
        return IdeSessionSplitLayout::sidePanelsBundleMin(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable,
                                                          windowWidth);
    };
    std::optional<double> leadingMin;
    std::optional<double> trailingMin;
    switch (*m_role) {
    case IdeSessionSplitRole::editorLeading:
        leadingMin = e;
        trailingMin = m_trailingCollapsed ? 0 : bundleMin();
        break;
    case IdeSessionSplitRole::editorTrailing:
        leadingMin = m_leadingCollapsed ? 0 : bundleMin();
        trailingMin = e;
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
        leadingMin = m_sharedLayout->workspaceMinWidth(m_explorerCollapsed, m_explorerAvailable, windowWidth,
                                                       showGap ? splitWidth - IdeSymmetricSplitHelper::kGap
                                                               : splitWidth);
        trailingMin = m_trailingCollapsed ? 0 : a;
        break;
    case IdeSessionSplitRole::explorerEditor:
        break;
    }
    return IdeSymmetricSplitHelper::limitsFor(m_leadingCollapsed, showGap, splitWidth, windowWidth, leadingMin,
                                              trailingMin);
}

void IdeTwoPaneSplit::armSplitterPointer()
{
    if (m_armed)
        return;
    m_armed = true;
    m_preDragDelta = 0;
    // No native capture on this host: Qt's implicit grab of the pressed
    // divider keeps its movement coming even outside the split.
    update();
}

void IdeTwoPaneSplit::onCapturedSplitterDelta(double dx)
{
    if (!m_armed || dx == 0)
        return;
    if (m_dragging) {
        applySplitterPointerDelta(dx);
        return;
    }
    m_preDragDelta += dx;
    if (std::abs(m_preDragDelta) >= kDragThreshold) {
        beginSplitterDrag();
        const double collected = m_preDragDelta;
        m_preDragDelta = 0;
        applySplitterPointerDelta(collected);
    }
}

void IdeTwoPaneSplit::applySplitterPointerDelta(double dx)
{
    if (!m_dragging || dx == 0)
        return;
    m_pendingDelta += dx;
    if (m_deltaFrameScheduled)
        return;
    m_deltaFrameScheduled = true;
    // The context drops the callback with the split: movement after it is gone
    // has nowhere to go.
    AfterFrame::schedule(this, [this] {
        m_deltaFrameScheduled = false;
        flushPendingSplitterDelta();
    });
}

void IdeTwoPaneSplit::flushPendingSplitterDelta()
{
    if (!m_dragging || m_pendingDelta == 0)
        return;
    const double delta = m_pendingDelta;
    m_pendingDelta = 0;
    const double w = windowWidth();
    if (m_lastContainerWidth > 0)
        handleDragDelta(limits(m_lastContainerWidth, w), delta, w);
}

void IdeTwoPaneSplit::beginSplitterDrag()
{
    if (m_dragging)
        return;
    m_dragging = true;
    if (!m_busDragActive) {
        m_busDragActive = true;
        IdePaneResizeBus::instance().beginDrag();
    }
    update();
}

void IdeTwoPaneSplit::endSplitterDrag()
{
    if (m_dragging)
        flushPendingSplitterDelta();
    m_pendingDelta = 0;
    m_dragging = false;
    if (m_busDragActive) {
        m_busDragActive = false;
        IdePaneResizeBus::instance().endDrag();
    }
}

void IdeTwoPaneSplit::releaseSplitterPointer()
{
    if (!m_armed && !m_dragging)
        return;
    m_armed = false;
    m_preDragDelta = 0;
    m_lastPointerX.reset();
    endSplitterDrag();
    update();
}

void IdeTwoPaneSplit::handleDragDelta(const SplitLimits &limits, double delta, double w)
{
    if (delta == 0 || !m_leadingWidth)
        return;
    if (usesSharedLayout()) {
        handleSharedLayoutDragDelta(limits, delta, w);
        return;
    }
    const double next = limits.clampLeadingForDrag(*m_leadingWidth + delta);
    if (next != *m_leadingWidth)
        commitLeadingWidth(next);
}

void IdeTwoPaneSplit::handleSharedLayoutDragDelta(const SplitLimits &limits, double delta, double w)
{
    if (m_mirrored)
        delta = -delta;
    auto &layout = *m_sharedLayout;
    const double t = limits.available;
    const double current = *m_leadingWidth;
    const double proposed = current + delta;
    IdeSessionSplitLayout::PaneWidths widths;
    switch (*m_role) {
    case IdeSessionSplitRole::explorerEditor: {
        if (!m_explorerAvailable || m_leadingCollapsed)
            return;
        const double x = limits.clampLeadingForDrag(proposed);
        if (x == current)
            return;
        layout.explorerWidth = x;
        widths = layout.applyPaneMins(*m_role, x, w, t, m_leadingCollapsed);
        break;
    }
    case IdeSessionSplitRole::editorAssistant: {
        if (m_trailingCollapsed)
            return;
        layout.enforceOuterMins(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable, t, w);
        const double x =
            layout.clampWorkspaceLeading(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable, proposed, t, w);
        if (x == current)
            return;
        widths = layout.applyPaneMins(*m_role, x, w, t, false, m_trailingCollapsed);
        break;
    }
    case IdeSessionSplitRole::explorerAi:
    case IdeSessionSplitRole::aiExplorer: {
        const bool explorerLeads = *m_role == IdeSessionSplitRole::explorerAi;
        if (m_leadingCollapsed || (explorerLeads && !m_explorerAvailable))
            return;
        const double x = limits.clampLeadingForDrag(proposed);
        if (x == current)
            return;
        (explorerLeads ? layout.explorerWidth : layout.aiPanelWidth) = x;
        widths = layout.applyPaneMins(*m_role, x, w, t, m_leadingCollapsed, m_trailingCollapsed);
        break;
    }
    case IdeSessionSplitRole::editorTrailing: {
        const double x = limits.clampLeadingForDrag(proposed);
        if (x == current)
            return;
        layout.setSidePanelsBundleWidth(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable, x, w);
        widths = layout.applyPaneMins(*m_role, x, w, t, m_leadingCollapsed);
        break;
    }
    case IdeSessionSplitRole::editorLeading: {
        const double x = limits.clampLeadingForDrag(proposed);
        if (x == current)
            return;
        layout.setSidePanelsBundleWidth(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable, t - x, w);
        widths = layout.applyPaneMins(*m_role, x, w, t, false, m_trailingCollapsed);
        break;
    }
    }
    commitLeadingWidth(widths.leading);
}

void IdeTwoPaneSplit::commitLeadingWidth(double width)
{
    m_leadingWidth = width;
    relayout();
    emit leadingWidthChanged(width);
}

bool IdeTwoPaneSplit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_divider)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        armSplitterPointer();
        m_lastPointerX = mouse->globalPosition().x();
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_armed)
            return false;
        // A move with no button held means the release went elsewhere.
        if (mouse->buttons() == Qt::NoButton) {
            releaseSplitterPointer();
            return true;
        }
        const double x = mouse->globalPosition().x();
        const double dx = m_lastPointerX ? x - *m_lastPointerX : 0;
        m_lastPointerX = x;
        onCapturedSplitterDelta(dx);
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::UngrabMouse:
        releaseSplitterPointer();
        return event->type() == QEvent::MouseButtonRelease;
    default:
        return false;
    }
}

void IdeTwoPaneSplit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void IdeTwoPaneSplit::relayout()
{
    const double c = width();
    m_lastContainerWidth = c;
    if (c <= 0)
        return;
    const SplitLimits l = limits(c, windowWidth());
    if (!m_leadingWidth)
        m_leadingWidth = l.clampLeadingForDrag(l.available / 2);
    const double gap = c - l.available;
    double lead = m_leadingCollapsed ? 0 : (m_trailingCollapsed ? l.available : *m_leadingWidth);
    lead = SplitLimits::boundedClamp(lead, 0, l.available);
    const int leadPx = int(std::lround(lead));
    const int gapPx = int(std::lround(gap));
    const int trailPx = std::max(0, int(c) - leadPx - gapPx);
    const int h = height();
    const int leadX = m_mirrored ? trailPx + gapPx : 0;
    const int trailX = m_mirrored ? 0 : leadPx + gapPx;
    if (m_leading) {
        m_leading->setVisible(!m_leadingCollapsed);
        m_leading->setGeometry(leadX, 0, leadPx, h);
    }
    if (m_trailing) {
        m_trailing->setVisible(!m_trailingCollapsed);
        m_trailing->setGeometry(trailX, 0, trailPx, h);
    }
    m_divider->setVisible(gapPx > 0 && !hideGap());
    m_divider->setGeometry(m_mirrored ? trailPx : leadPx, 0, gapPx, h);
    m_divider->raise();
}

} // namespace orvane
