/*
 * Draws the widget's picture with a mask painted over a copy of it, and reuses the picture between
 * draws while it still matches.
 */
#include "app/ui/composite_mask_effect.h"

#include <QPaintDevice>

namespace orvane {

void CompositeMaskEffect::draw(QPainter *painter)
{
    const std::optional<size_t> key = m_sourceKey ? m_sourceKey() : std::nullopt;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QSize size = sourceBoundingRect(Qt::LogicalCoordinates).toAlignedRect().size();
    // Without a key this is false, so the widget is rendered again on every draw.
    const bool kept = key && m_sourceFor == key && m_sourceRatio == ratio && !m_source.isNull()
                      && m_source.deviceIndependentSize().toSize() == size;
    if (!kept) {
        m_source = sourcePixmap(Qt::LogicalCoordinates, &m_sourceOffset, QGraphicsEffect::NoPad);
        m_sourceFor = key;
        m_sourceRatio = ratio;
    }
    if (m_source.isNull())
        return;
    // Painting on the copy leaves the kept picture as it was.
    QPixmap pixmap = m_source;
    {
        QPainter p(&pixmap);
        p.setCompositionMode(m_mode);
        // The mask works in logical units: a picture 200 pixels wide at ratio 2 is passed as 100.
        m_mask(p, QSizeF(pixmap.size()) / pixmap.devicePixelRatioF());
    }
    painter->drawPixmap(m_sourceOffset, pixmap);
}

void CompositeMaskEffect::sourceChanged(ChangeFlags flags)
{
    // Dropping the picture here forces a new render even if the key stayed the same.
    QGraphicsEffect::sourceChanged(flags);
    m_source = QPixmap();
    m_sourceFor.reset();
}

} // namespace orvane
