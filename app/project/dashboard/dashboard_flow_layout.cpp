/*
 * Arranges equal tiles in wrapping rows, working out columns and tile size afresh from the width.
 * Height queries and placement both take their numbers from geometryFor, so they must keep sharing
 * it to agree. Placement and heightForWidth pass over items that report empty, such as hidden
 * widgets, and the remaining tiles close the gap.
 */
#include "app/project/dashboard/dashboard_flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace orvane {

DashboardFlowLayout::DashboardFlowLayout(double maxTileWidth, double spacing, double aspectRatio, QWidget *parent)
    : QLayout(parent), m_maxTileWidth(maxTileWidth), m_spacing(spacing), m_aspectRatio(aspectRatio)
{
    setContentsMargins(0, 0, 0, 0);
}

DashboardFlowLayout::~DashboardFlowLayout()
{
    // The layout owns its items and must delete them; the widgets they wrap belong to their parent
    // widget and survive.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// With a maximum of 300 and spacing 20, a width of 940 gives 960 / 320 = 3 columns of 300, while
// 941 gives 4 columns of 220.25. The 1e-9 stops rounding noise from adding a column to an exact
// fit.
DashboardFlowLayout::Geometry DashboardFlowLayout::geometryFor(double width) const
{
    Geometry g;
    width = std::max(0.0, width);
    // The fewest columns that keep every tile at most the maximum wide.
    g.columns = std::max(1, int(std::ceil((width + m_spacing) / (m_maxTileWidth + m_spacing) - 1e-9)));
    g.tileWidth = std::max(0.0, (width - m_spacing * (g.columns - 1)) / g.columns);
    // A zero or negative ratio gives square tiles instead of a division by zero.
    g.tileHeight = m_aspectRatio > 0 ? g.tileWidth / m_aspectRatio : g.tileWidth;
    return g;
}

int DashboardFlowLayout::heightFor(double width, int count) const
{
    if (count <= 0)
        return 0;
    const Geometry g = geometryFor(width);
    // Rounds up, so 7 tiles in 3 columns take 3 rows, with 2 gaps between them.
    const int rows = (count + g.columns - 1) / g.columns;
    return int(std::ceil(rows * g.tileHeight + (rows - 1) * m_spacing));
}

void DashboardFlowLayout::setWidgetOrder(const QList<QWidget *> &order)
{
    QList<QLayoutItem *> sorted;
    sorted.reserve(m_items.size());
    for (QWidget *widget : order) {
        for (QLayoutItem *item : std::as_const(m_items)) {
            // The contains test drops repeats, and a widget that is not in this layout matches
            // nothing and is ignored.
            if (item->widget() == widget && !sorted.contains(item)) {
                sorted.append(item);
                break;
            }
        }
    }
    for (QLayoutItem *item : std::as_const(m_items)) {
        if (!sorted.contains(item))
            sorted.append(item);
    }
    // An unchanged order returns before invalidate, sparing a needless relayout.
    if (sorted == m_items)
        return;
    m_items = sorted;
    invalidate();
}

QList<QWidget *> DashboardFlowLayout::widgets() const
{
    QList<QWidget *> list;
    for (QLayoutItem *item : m_items) {
        if (item->widget())
            list.append(item->widget());
    }
    return list;
}

void DashboardFlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *DashboardFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *DashboardFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

QSize DashboardFlowLayout::sizeHint() const
{
    const int width = int(m_maxTileWidth * 3 + m_spacing * 2);
    return QSize(width, heightFor(width, count()));
}

QSize DashboardFlowLayout::minimumSize() const
{
    // Tiles shrink with the width, so only the margins are demanded.
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

int DashboardFlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const auto shown = std::count_if(m_items.begin(), m_items.end(), [](QLayoutItem *item) { return !item->isEmpty(); });
    return heightFor(width - m.left() - m.right(), int(shown)) + m.top() + m.bottom();
}

void DashboardFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const Geometry g = geometryFor(area.width());
    int index = 0;
    for (QLayoutItem *item : std::as_const(m_items)) {
        if (item->isEmpty())
            continue;
        const int row = index / g.columns;
        const int column = index % g.columns;
        const double x = area.x() + column * (g.tileWidth + m_spacing);
        const double y = area.y() + row * (g.tileHeight + m_spacing);
        item->setGeometry(QRectF(x, y, g.tileWidth, g.tileHeight).toRect());
        // Advances for placed items only, so hidden ones leave no hole; index 4 in 3 columns lands
        // in row 1, column 1.
        ++index;
    }
}

} // namespace orvane
