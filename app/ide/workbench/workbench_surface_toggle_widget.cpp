/*
 * Draws the Design and Dev switch from the surface held in ControllerIdeSettings and writes a
 * press back there. The widget keeps no copy of the current surface: select stores the choice, and
 * the settings' changed signal runs rebuild, which replaces both segments and their cluster.
 * Pointers from segment are therefore good only until the next rebuild.
 */
#include "app/ide/workbench/workbench_surface_toggle_widget.h"

#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_toolbar_glyph_label.h"
#include "app/platform/orvane_window_bar.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_toolbar_action_cluster.h"
#include "app/ui/orvane_toolbar_segment_button.h"

#include <QApplication>
#include <QHBoxLayout>

#include <optional>

namespace orvane {

WorkbenchSurfaceToggleWidget::WorkbenchSurfaceToggleWidget(bool compact, QWidget *parent)
    : QWidget(parent), m_compact(compact)
{
    setObjectName(QStringLiteral("workbenchSurfaceToggle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Any change of the settings rebuilds the segments, not just a change of surface.
    connect(&appContainer().read<ControllerIdeSettings>(), &ChangeNotifier::changed, this, [this] { rebuild(); });
    rebuild();
}

OrvaneToolbarSegmentButton *WorkbenchSurfaceToggleWidget::segment(WorkbenchSurface surface) const
{
    return surface == WorkbenchSurface::design ? m_design : m_dev;
}

QString WorkbenchSurfaceToggleWidget::segmentLabel(WorkbenchSurface surface) const
{
    const OrvaneToolbarSegmentButton *button = segment(surface);
    const auto *content = button ? qobject_cast<const IdeToolbarGlyphLabel *>(button->child()) : nullptr;
    return content ? content->label() : QString();
}

void WorkbenchSurfaceToggleWidget::rebuild()
{
    const WorkbenchSurface current = appContainer().read<ControllerIdeSettings>().workbenchSurface();
    // The segments are made afresh, so the one the keyboard pressed would
    // drop the focus into the window's chain, past the controls after it.
    std::optional<WorkbenchSurface> focused;
    // This has to be read before the old cluster is hidden, because hiding the focused widget
    // makes Qt move the focus on.
    if (QWidget *holder = QApplication::focusWidget()) {
        if (m_design && m_design->isAncestorOf(holder))
            focused = WorkbenchSurface::design;
        else if (m_dev && m_dev->isAncestorOf(holder))
            focused = WorkbenchSurface::dev;
    }
    // The rebuild may run inside a press of one of these very segments, so they are deleted later,
    // not here. Until then they are out of the layout and hidden, so the old pair never shows
    // beside the new one.
    if (m_cluster) {
        layout()->removeWidget(m_cluster);
        m_cluster->hide();
        m_cluster->deleteLater();
    }
    const bool inBar = OrvaneWindowBarScope::maybeOf(this) != nullptr;
    const double labelSize = inBar ? 13 : 12;
    const auto makeSegment = [&](WorkbenchSurface surface, const QString &icon, const QString &label,
                                 const QString &tooltip) {
        const QColor color = rgba(surface == current ? selectedColor : OrvaneColors::mutedText);
        auto *content = new IdeToolbarGlyphLabel(icon, m_compact ? QString() : label, color, labelSize);
        // The callback outlives this call, so it holds surface by value; the reference captures of
        // makeSegment end with rebuild.
        auto *button = new OrvaneToolbarSegmentButton(content, [this, surface] { select(surface); }, tooltip,
                                                      QMarginsF(10, 8, 10, 8), surface == current);
        button->setObjectName(surface == WorkbenchSurface::design ? QStringLiteral("surfaceDesign")
                                                                  : QStringLiteral("surfaceDev"));
        return button;
    };
    m_design = makeSegment(WorkbenchSurface::design, QStringLiteral("dashboard_customize"), QStringLiteral("Design"),
                           QStringLiteral("Design — live web preview"));
    m_dev = makeSegment(WorkbenchSurface::dev, QStringLiteral("code"), QStringLiteral("Dev"),
                        QStringLiteral("Dev — files and code editor"));
    m_cluster = new OrvaneToolbarActionCluster({m_design, m_dev}, Qt::Horizontal, this);
    layout()->addWidget(m_cluster);
    // A child added to a visible parent stays hidden until it is shown, and the layout does that
    // only later. Showing the cluster first lets the new segment take the focus now.
    if (focused && isVisible()) {
        m_cluster->show();
        segment(*focused)->inkWell()->setFocus(Qt::OtherFocusReason);
    }
    setAccessibleName(QStringLiteral("Workspace: ") +
                      (current == WorkbenchSurface::design ? QStringLiteral("Design") : QStringLiteral("Dev")));
}

void WorkbenchSurfaceToggleWidget::select(WorkbenchSurface surface)
{
    appContainer().read<ControllerIdeSettings>().setWorkbenchSurface(surface);
    if (surface != WorkbenchSurface::design)
        return;
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    // The session offers a toggle, so without this check choosing Design would close a panel that
    // is already open.
    if (session.aiPanelCollapsed())
        session.toggleAiPanelCollapsed();
}

} // namespace orvane
