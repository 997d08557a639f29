#include "app/ui/composite_mask_effect.h"

namespace orvane {

void CompositeMaskEffect::draw(QPainter *painter)
{
    QPoint offset;
    QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    {
        QPainter p(&pixmap);
        p.setCompositionMode(m_mode);
        m_mask(p, QSizeF(pixmap.size()) / pixmap.devicePixelRatioF());
    }
    painter->drawPixmap(offset, pixmap);
}

} // namespace orvane
