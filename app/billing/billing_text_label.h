#pragma once

#include <QRgb>
#include <QString>

class QLabel;
class QWidget;

namespace orvane {

// A plain-text, wrapping label of the billing screens in the given pixel
// size, weight and colour.
QLabel *billingTextLabel(const QString &text, QWidget *parent, int pixelSize, int weight, QRgb color);

} // namespace orvane
