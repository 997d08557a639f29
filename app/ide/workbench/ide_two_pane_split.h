#pragma once

#include "app/ide/workbench/ide_session_split_role.h"
#include "app/ide/workbench/split_limits.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace orvane {

class IdeSessionSplitLayout;

// Two panes side by side with a divider between them. A press on the divider
// arms it; the drag starts only after 18 px of movement, so a click never
// nudges the panes, and movement is applied at most once per frame.
class IdeTwoPaneSplit : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDragThreshold = 18;

    IdeTwoPaneSplit(QWidget *leading, QWidget *trailing, QWidget *parent = nullptr);
    ~IdeTwoPaneSplit() override;

    void setSharedLayout(IdeSessionSplitLayout *layout) { m_sharedLayout = layout; }
    void setRole(std::optional<IdeSessionSplitRole> role) { m_role = role; }
    void setExplorerAvailable(bool available) { m_explorerAvailable = available; }
    void setLeadingCollapsed(bool collapsed);
    void setTrailingCollapsed(bool collapsed);
    void setExplorerCollapsed(bool collapsed) { m_explorerCollapsed = collapsed; }
    void setAiCollapsed(bool collapsed) { m_aiCollapsed = collapsed; }
    void setMirrored(bool mirrored);
    void setLeadingWidth(double width);

    std::optional<double> leadingWidth() const { return m_leadingWidth; }
    bool isArmed() const { return m_armed; }
    bool isDragging() const { return m_dragging; }
    bool hideGap() const { return m_leadingCollapsed || m_trailingCollapsed; }
    bool usesSharedLayout() const { return m_sharedLayout != nullptr && m_role.has_value(); }
    QWidget *divider() const { return m_divider; }

    SplitLimits limits(double splitWidth, double windowWidth) const;

    // The divider's press, its movement and its end; also what an overlay
    // covering the page calls to drop a press it interrupts.
    void armSplitterPointer();
    void onCapturedSplitterDelta(double dx);
    void releaseSplitterPointer();

signals:
    void leadingWidthChanged(double width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applySplitterPointerDelta(double dx);
    void flushPendingSplitterDelta();
    void beginSplitterDrag();
    void endSplitterDrag();
    void handleDragDelta(const SplitLimits &limits, double delta, double windowWidth);
    void handleSharedLayoutDragDelta(const SplitLimits &limits, double delta, double windowWidth);
    void commitLeadingWidth(double width);
    double windowWidth() const;
    void relayout();

    QPointer<QWidget> m_leading;
    QPointer<QWidget> m_trailing;
    QWidget *m_divider = nullptr;

    IdeSessionSplitLayout *m_sharedLayout = nullptr;
    std::optional<IdeSessionSplitRole> m_role;
    bool m_explorerAvailable = true;
    bool m_leadingCollapsed = false;
    bool m_trailingCollapsed = false;
    bool m_explorerCollapsed = false;
    bool m_aiCollapsed = false;
    bool m_mirrored = false;

    std::optional<double> m_leadingWidth;
    double m_lastContainerWidth = 0;
    bool m_armed = false;
    double m_preDragDelta = 0;
    bool m_dragging = false;
    double m_pendingDelta = 0;
    bool m_deltaFrameScheduled = false;
    bool m_busDragActive = false;
    std::optional<double> m_lastPointerX;
};

} // namespace orvane
