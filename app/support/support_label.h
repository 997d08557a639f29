#pragma once

#include <QRgb>
#include <QString>

class QLabel;
class QWidget;

namespace orvane {

// A label of the support desk in one colour, size and weight.
QLabel *supportLabel(const QString &text, QRgb color, int pixelSize, int weight, QWidget *parent);

} // namespace orvane
