/*
 * Supplies the paint function that the pulsing base class is constructed with, and a size hint
 * that has to match what that function draws.
 */
#include "app/publish/publish_page_skeleton.h"

#include <QPainter>

namespace orvane {

namespace {

// Read by both the painting and sizeHint, so a card added here is drawn and measured together.
constexpr double kCardHeights[] = {120, 180, 96, 150};

void paintPublishSkeleton(QPainter &p, const QRectF &area, const QColor &pulse)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pulse);
    double y = area.top();
    p.drawRoundedRect(QRectF(area.left(), y, area.width() * 0.35, 22), 6, 6);
    y += 32;
    p.drawRoundedRect(QRectF(area.left(), y, area.width() * 0.6, 12), 6, 6);
    y += 28;
    QColor card = pulse;
    // Cards get half the pulse's opacity so that the two bars painted on them stand out.
    card.setAlphaF(pulse.alphaF() * 0.5);
    for (const double height : kCardHeights) {
        const QRectF box(area.left(), y, area.width(), height);
        p.setBrush(card);
        p.drawRoundedRect(box, 14, 14);
        p.setBrush(pulse);
        p.drawRoundedRect(QRectF(box.left() + 18, box.top() + 18, box.width() * 0.4, 14), 6, 6);
        p.drawRoundedRect(QRectF(box.left() + 18, box.top() + 42, box.width() * 0.65, 10), 5, 5);
        y += height + 14;
    }
}

} // namespace

PublishPageSkeleton::PublishPageSkeleton(QWidget *parent) : OrvaneSkeletonPulse(paintPublishSkeleton, parent)
{
    setObjectName(QStringLiteral("PublishPageSkeleton"));
}

QSize PublishPageSkeleton::sizeHint() const
{
    // The 60 is the header's two steps, 32 + 28. The cards add 546 and their four gaps 56, giving
    // 662.
    double height = 60;
    for (const double card : kCardHeights)
        height += card + 14;
    return QSize(600, int(height));
}

} // namespace orvane
