#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace orvane {

// An icon centred in a square rounded tile tinted with `tint`: the tiles of
// the billing pages' metrics, rows, headers and empty states.
QLabel *billingIconTile(const QString &icon, int box, int iconSize, const QColor &iconColor, const QColor &tint,
                        int radius, QWidget *parent = nullptr);

} // namespace orvane
