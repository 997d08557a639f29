#pragma once

#include "app/ide/workbench/ide_session_split_layout.h"
#include "app/ide/workbench/ide_session_split_role.h"
#include "app/ide/workbench/ide_workspace_layout_mode.h"
#include "app/ide/workbench/split_limits.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace orvane {

// Two panes side by side with a 6 px divider between them. A press on the
// divider arms it; the drag starts only after 18 px of movement, so a click
// never nudges the panes, and movement is applied at most once per frame.
// Given the page's shared layout and a role, the split takes both widths from
// the shared explorer and AI widths, so every split of the page agrees. A
// collapsed pane stays alive, hidden, at its last width.
class IdeTwoPaneSplit : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDragThreshold = 18;

    // Builds a pane's content the first time the pane gets a width.
    using PaneFactory = std::function<QWidget *()>;
    // Called once with the pane index (0 leading, 1 trailing) and the built
    // content; a widget returned stands in for the content (a frame around
    // it), none keeps the content as it is.
    using PaneWrapper = std::function<QWidget *(int index, QWidget *content)>;
    using CollapseReport = std::function<void(double width)>;

    IdeTwoPaneSplit(QWidget *leading, QWidget *trailing, QWidget *parent = nullptr);
    IdeTwoPaneSplit(PaneFactory leading, PaneFactory trailing, QWidget *parent = nullptr);
    ~IdeTwoPaneSplit() override;

    // Parameters. Those that change what the split separates start it over.
    void setSharedLayout(IdeSessionSplitLayout *layout);
    void setRole(std::optional<IdeSessionSplitRole> role);
    void setExplorerAvailable(bool available);
    void setSizedPane(int pane) { m_sizedPane = pane == 1 ? 1 : 0; }
    void setDefaultFraction(double fraction) { m_defaultFraction = fraction; }
    void setResizePolicy(IdeSplitResizePolicy policy) { m_resizePolicy = policy; }
    void setWrapLeading(PaneWrapper wrap) { m_wrap[0] = std::move(wrap); }
    void setWrapTrailing(PaneWrapper wrap) { m_wrap[1] = std::move(wrap); }
    void setLeadingRestoreWidth(std::optional<double> width) { m_restoreWidth[0] = width; }
    void setTrailingRestoreWidth(std::optional<double> width) { m_restoreWidth[1] = width; }
    void setOnLeadingCollapsed(CollapseReport report) { m_onCollapsed[0] = std::move(report); }
    void setOnTrailingCollapsed(CollapseReport report) { m_onCollapsed[1] = std::move(report); }
    void setLeadingCollapsed(bool collapsed);
    void setTrailingCollapsed(bool collapsed);
    void setExplorerCollapsed(bool collapsed);
    void setAiCollapsed(bool collapsed);
    void setMirrored(bool mirrored);
    // Places the divider: a plain split keeps the width, a shared one stores
    // it as the width of the zone its role owns.
    void setLeadingWidth(double width);

    std::optional<double> leadingWidth() const { return m_leadingWidth; }
    double laidOutLeadingWidth() const { return m_laidOut.leading; }
    double laidOutTrailingWidth() const { return m_laidOut.trailing; }
    bool isArmed() const { return m_armed; }
    bool isDragging() const { return m_dragging; }
    bool hideGap() const { return m_leadingCollapsed || m_trailingCollapsed; }
    bool usesSharedLayout() const { return m_sharedLayout != nullptr && m_role.has_value(); }
    bool isLeadingCollapsed() const { return m_leadingCollapsed; }
    bool isTrailingCollapsed() const { return m_trailingCollapsed; }
    std::optional<IdeSessionSplitRole> role() const { return m_role; }
    int hitStripId() const { return m_hitStripId; }
    // The drag handle inside the gap.
    QWidget *divider() const { return m_divider; }
    QWidget *gap() const { return m_gap; }
    QWidget *leadingSlot() const { return m_slot[0]; }
    QWidget *trailingSlot() const { return m_slot[1]; }
    // The content (none until built) and what stands in the slot for it.
    QWidget *leadingContent() const { return m_content[0]; }
    QWidget *trailingContent() const { return m_content[1]; }
    QWidget *leadingMounted() const { return m_mounted[0]; }
    QWidget *trailingMounted() const { return m_mounted[1]; }

    SplitLimits limits(double splitWidth, double windowWidth) const;

    // The divider's press, its movement and its end; also what an overlay
    // covering the page calls to drop a press it interrupts.
    void armSplitterPointer();
    void armFromNativeHitStrip() { armSplitterPointer(); }
    void onCapturedSplitterDelta(double dx);
    void releaseSplitterPointer();

signals:
    void leadingWidthChanged(double width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void buildChrome();
    void startOver();
    void setPaneCollapsed(int pane, bool collapsed);
    void applySplitterPointerDelta(double dx);
    void flushPendingSplitterDelta();
    void beginSplitterDrag();
    void endSplitterDrag();
    void handleDragDelta(const SplitLimits &limits, double delta, double windowWidth);
    void handleSharedLayoutDragDelta(const SplitLimits &limits, double delta, double windowWidth);
    void commitLeadingWidth(double width);
    double windowWidth() const;
    void settleLeadingWidth(const SplitLimits &limits, double box, double w);
    void settleSharedLeadingWidth(const SplitLimits &limits, double box, double w);
    void reportCollapse(int pane, double width);
    // Which shared width the pane's zone owns: true the explorer, false the AI.
    bool paneHoldsExplorer(int pane) const;
    void ensureMounted(int pane);
    void placePane(int pane, int x, int width, int height);
    void relayout();
    void scheduleHitStripSync();
    void syncHitStrip();
    void setRouteCovered(bool covered);
    void watchWindow();

    std::array<PaneFactory, 2> m_factory;
    std::array<QPointer<QWidget>, 2> m_content;
    std::array<QPointer<QWidget>, 2> m_mounted;
    std::array<QWidget *, 2> m_slot{};
    std::array<PaneWrapper, 2> m_wrap;
    std::array<std::optional<double>, 2> m_restoreWidth;
    std::array<CollapseReport, 2> m_onCollapsed;
    std::array<bool, 2> m_collapseReported{};
    std::array<double, 2> m_lastPositive{};
    QWidget *m_gap = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_overlay = nullptr;

    IdeSessionSplitLayout *m_sharedLayout = nullptr;
    std::optional<IdeSessionSplitRole> m_role;
    bool m_explorerAvailable = true;
    int m_sizedPane = 0;
    double m_defaultFraction = 0.2;
    IdeSplitResizePolicy m_resizePolicy = IdeSplitResizePolicy::symmetric;
    bool m_leadingCollapsed = false;
    bool m_trailingCollapsed = false;
    bool m_explorerCollapsed = false;
    bool m_aiCollapsed = false;
    bool m_mirrored = false;

    std::optional<double> m_leadingWidth;
    IdeSessionSplitLayout::PaneWidths m_laidOut;
    double m_lastContainerWidth = 0;
    bool m_inRelayout = false;
    bool m_armed = false;
    double m_preDragDelta = 0;
    bool m_dragging = false;
    double m_pendingDelta = 0;
    bool m_deltaFrameScheduled = false;
    bool m_busDragActive = false;
    std::optional<double> m_lastPointerX;

    int m_hitStripId = 0;
    std::optional<QRectF> m_lastHitStrip;
    bool m_hitStripSyncScheduled = false;
    bool m_routeCovered = false;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace orvane
