#include "app/ui/orvane_toolbar_action_cluster.h"

#include "app/platform/orvane_window_bar.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_rounded_box_painter.h"
#include "app/ui/orvane_toolbar_metrics.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

#include <cmath>
#include <optional>

namespace orvane {
namespace {

constexpr char kPlaceholderProperty[] = "orvaneToolbarPlaceholder";
constexpr double kClusterBorder = 2.0;
constexpr double kClusterRadius = 8.0;

// The line between two buttons of a cluster, across the cluster's axis.
class ToolbarClusterDivider : public QWidget {
public:
    explicit ToolbarClusterDivider(Qt::Orientation axis) : m_axis(axis)
    {
        // The axis is the cluster's, so the line runs the other way: in a row it is 2 px wide and
        // stretches vertically.
        if (axis == Qt::Horizontal) {
            setFixedWidth(2);
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        } else {
            setFixedHeight(2);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Stops 6 px short of both ends: in a row 32 px high the line is 20 px long. At 12 px or
        // less nothing remains, the rect is invalid and no line is drawn.
        const QRect r = m_axis == Qt::Horizontal ? rect().adjusted(0, 6, 0, -6) : rect().adjusted(6, 0, -6, 0);
        if (r.isValid())
            QPainter(this).fillRect(r, rgba(OrvaneColors::line));
    }

private:
    Qt::Orientation m_axis;
};

} // namespace

OrvaneToolbarActionCluster::OrvaneToolbarActionCluster(const QList<QWidget *> &children, Qt::Orientation axis,
                                                       QWidget *parent)
    : QWidget(parent), m_axis(axis)
{
    m_layout = new QBoxLayout(axis == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *child : children) {
        if (!child)
            continue;
        if (isPlaceholder(child)) {
            child->setParent(this);
            child->hide();
            continue;
        }
        if (!m_visible.isEmpty()) {
            auto *divider = new ToolbarClusterDivider(axis);
            m_dividers.append(divider);
            m_layout->addWidget(divider);
        }
        m_visible.append(child);
        m_layout->addWidget(child);
    }
    if (m_visible.isEmpty())
        setFixedSize(0, 0);
    syncLook();
}

QWidget *OrvaneToolbarActionCluster::hiddenPlaceholder()
{
    // Has no parent yet; the caller owns it until a cluster adopts it.
    auto *box = new QWidget;
    box->setFixedSize(0, 0);
    box->setProperty(kPlaceholderProperty, true);
    return box;
}

bool OrvaneToolbarActionCluster::isPlaceholder(const QWidget *widget)
{
    return widget && widget->property(kPlaceholderProperty).toBool();
}

QList<QWidget *> OrvaneToolbarActionCluster::visibleChildren() const
{
    QList<QWidget *> out;
    // A button deleted elsewhere leaves a null QPointer here, which is skipped.
    for (const auto &w : m_visible) {
        if (w)
            out.append(w);
    }
    return out;
}

int OrvaneToolbarActionCluster::dividerCount() const { return int(m_dividers.size()); }

QColor OrvaneToolbarActionCluster::frameBackground() const
{
    // Asks for the placement now instead of using m_inWindowBar, so the answer holds even before
    // the next syncLook().
    if (!isFramed() || OrvaneWindowBarStyle::isActive(this))
        return rgba(OrvaneColors::transparent);
    return withAlphaColor(OrvaneColors::baseSurface, 0.72);
}

std::optional<QColor> OrvaneToolbarActionCluster::frameBorder() const
{
    if (!isFramed() || OrvaneWindowBarStyle::isActive(this))
        return std::nullopt;
    return rgba(OrvaneColors::line);
}

void OrvaneToolbarActionCluster::syncLook()
{
    m_inWindowBar = OrvaneWindowBarStyle::isActive(this);
    // An unframed cluster keeps the zero margins from the constructor and lets its button decide
    // the size.
    if (!isFramed()) {
        updateGeometry();
        return;
    }
    // The margin equals the border width, which keeps the buttons from covering the painted
    // border.
    const int border = frameBorder() ? int(kClusterBorder) : 0;
    m_layout->setContentsMargins(border, border, border, border);
    // This is the outer thickness, border included: a control height of 36 with a 2 px border
    // leaves 32 for the buttons.
    const int control = int(std::lround(OrvaneToolbarMetrics::controlHeightOf(this)));
    // Across the axis the frame is one control thick (natural inside the
    // window bar for a row); the buttons stretch to it, or centre in the bar.
    const Qt::Alignment cross = m_inWindowBar ? (m_axis == Qt::Horizontal ? Qt::AlignVCenter : Qt::AlignHCenter)
                                              : Qt::Alignment();
    for (const auto &w : m_visible) {
        if (w)
            m_layout->setAlignment(w, cross);
    }
    if (m_axis == Qt::Vertical) {
        setFixedWidth(control);
    } else if (!m_inWindowBar) {
        setFixedHeight(control);
    } else {
        // Lifts the limits an earlier setFixedHeight() set; otherwise a row moved into the window
        // bar would keep its old height.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    updateGeometry();
    update();
}

QSize OrvaneToolbarActionCluster::sizeHint() const
{
    if (m_visible.isEmpty())
        return QSize(0, 0);
    return QWidget::sizeHint();
}

bool OrvaneToolbarActionCluster::event(QEvent *event)
{
    // Showing always syncs, which also reads the control height again; a new parent matters only
    // if it changes the window-bar answer.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        if (event->type() == QEvent::Show || OrvaneWindowBarStyle::isActive(this) != m_inWindowBar)
            syncLook();
    }
    return QWidget::event(event);
}

void OrvaneToolbarActionCluster::paintEvent(QPaintEvent *)
{
    if (!isFramed())
        return;
    QPainter p(this);
    const std::optional<QColor> border = frameBorder();
    paintOrvaneRoundedBox(p, QRectF(rect()), kClusterRadius, frameBackground(), border.value_or(QColor(Qt::transparent)),
                          border ? kClusterBorder : 0.0);
}

} // namespace orvane
