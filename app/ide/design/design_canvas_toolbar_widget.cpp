/*
 * Builds the tool strip from one table and mirrors the preview controller's state in it. A click
 * only goes to the callback given by the owner; the strip selects nothing itself. The controller's
 * change signal leads to sync(), which marks the selected segment and redraws the icons.
 */
#include "app/ide/design/design_canvas_toolbar_widget.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_toolbar_action_cluster.h"
#include "app/ui/orvane_toolbar_segment_button.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

struct DesignToolEntry {
    DesignCanvasTool tool;
    const char *icon;
    const char *label;
};

// The order matters: sync() uses one index for this table, m_segments and m_icons, which the
// constructor fills in the same order.
constexpr DesignToolEntry kDesignTools[] = {{DesignCanvasTool::image, "image", "Preview"},
                                            {DesignCanvasTool::palette, "palette", "Palette"}};

} // namespace

DesignCanvasToolbarWidget::DesignCanvasToolbarWidget(ControllerDesignPreview &preview,
                                                     std::function<void(DesignCanvasTool)> onTool, QWidget *parent)
    : QWidget(parent), m_preview(preview), m_onTool(std::move(onTool))
{
    setObjectName(QStringLiteral("design_canvas_tools"));
    setCursor(Qt::PointingHandCursor);
    QList<QWidget *> children;
    for (const DesignToolEntry &entry : kDesignTools) {
        auto *icon = new QLabel();
        const DesignCanvasTool tool = entry.tool;
        auto *segment = new OrvaneToolbarSegmentButton(
            icon,
            [this, tool] {
                // The callback may be empty; clicks then do nothing.
                if (m_onTool)
                    m_onTool(tool);
            },
            QString::fromLatin1(entry.label), QMarginsF(10, 8, 10, 8));
        segment->setAccessibleName(QString::fromLatin1(entry.label));
        m_icons.append(icon);
        m_segments.append(segment);
        children.append(segment);
    }
    m_cluster = new OrvaneToolbarActionCluster(children, Qt::Vertical);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_cluster);
    connect(&m_preview, &ChangeNotifier::changed, this, &DesignCanvasToolbarWidget::sync);
    sync();
}

QSize DesignCanvasToolbarWidget::sizeHint() const
{
    // Without this override the hint would come from the layout; here it is the cluster's own.
    return m_cluster->sizeHint();
}

void DesignCanvasToolbarWidget::sync()
{
    for (int i = 0; i < m_segments.size(); ++i) {
        const bool on = m_preview.isToolSelected(kDesignTools[i].tool);
        m_segments[i]->setSelected(on);
        // The tint is part of the pixmap, so a change of selection needs a new one. The device
        // pixel ratio keeps the 16-pixel icon sharp on dense screens.
        m_icons[i]->setPixmap(OrvaneIcons::pixmap(QString::fromLatin1(kDesignTools[i].icon), 16,
                                                  QColor::fromRgba(on ? OrvaneColors::accent : OrvaneColors::faintText),
                                                  devicePixelRatioF()));
    }
    // Follows the shown pane, not the selected tool: a pane other than the style guide reads as
    // "Preview".
    setAccessibleName(m_preview.pane() == DesignCanvasPane::styleGuide ? QStringLiteral("Palette")
                                                                       : QStringLiteral("Preview"));
}

} // namespace orvane
