/*
 * Stretches the child over the whole widget and cuts a rounded mask anew at each resize.
 */
#include "app/platform/embedded_web_view_clip_widget.h"

#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace orvane {

EmbeddedWebViewClipWidget::EmbeddedWebViewClipWidget(qreal radius, QWidget *child, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child)
        layout->addWidget(m_child);
}

void EmbeddedWebViewClipWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_radius <= 0 || width() <= 0 || height() <= 0) {
        // An earlier mask would otherwise stay and go on clipping to its old shape.
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    // A mask is made of whole pixels, so the corners are not antialiased.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace orvane
