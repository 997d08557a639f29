/*
 * Paints a row of rounded placeholder tiles in the pulse colour handed over by the base class, and
 * reports a size that fits the row.
 */
#include "app/project/dashboard/dashboard_project_cards_skeleton_widget.h"

#include <QPainter>

#include <cmath>

namespace orvane {

// The paint callback captures the count argument, not m_count, because the base class is
// constructed before m_count has a value.
DashboardProjectCardsSkeletonWidget::DashboardProjectCardsSkeletonWidget(int count, QWidget *parent)
    : OrvaneSkeletonPulse(
          [count](QPainter &painter, const QRectF &area, const QColor &pulse) {
              painter.setRenderHint(QPainter::Antialiasing);
              painter.setPen(Qt::NoPen);
              painter.setBrush(pulse);
              for (int i = 0; i < count; ++i) {
                  const QRectF tile(area.left() + i * (tileSize + tileGap), area.top(), tileSize, tileSize);
                  painter.drawRoundedRect(tile, 14, 14);
              }
          },
          parent),
      m_count(count)
{
    setObjectName(QStringLiteral("DashboardProjectCardsSkeletonWidget"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(int(tileSize));
}

QSize DashboardProjectCardsSkeletonWidget::sizeHint() const
{
    // Gaps lie only between tiles: 3 tiles ask for 3 * 120 + 2 * 16 = 392 px, no tiles for 0.
    const double width = m_count > 0 ? m_count * tileSize + (m_count - 1) * tileGap : 0;
    return QSize(int(std::ceil(width)), int(tileSize));
}

} // namespace orvane
