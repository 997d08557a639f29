/*
 * Makes a fixed square label whose pixmap is the icon and whose style sheet paints the rounded
 * tint behind it.
 */
#include "app/billing/billing_icon_tile.h"

#include "app/ui/orvane_icons.h"

#include <QLabel>

namespace orvane {

QLabel *billingIconTile(const QString &icon, int box, int iconSize, const QColor &iconColor, const QColor &tint,
                        int radius, QWidget *parent)
{
    auto *tile = new QLabel(parent);
    tile->setFixedSize(box, box);
    tile->setAlignment(Qt::AlignCenter);
    // Rendered for the label's pixel ratio at this moment; a later change of ratio does not redraw
    // it.
    tile->setPixmap(OrvaneIcons::pixmap(icon, iconSize, iconColor, tile->devicePixelRatioF()));
    // The alpha goes in as a fraction from 0 to 1, while the colour channels are 0 to 255.
    tile->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: %5px;")
                            .arg(tint.red())
                            .arg(tint.green())
                            .arg(tint.blue())
                            .arg(tint.alphaF())
                            .arg(radius));
    return tile;
}

} // namespace orvane
