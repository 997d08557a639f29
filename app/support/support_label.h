#pragma once

#include <QRgb>
#include <QString>

class QLabel;
class QWidget;

namespace orvane {

// A label of the support desk in one colour, size and weight.
QLabel *supportLabel(const QString &text, QRgb color, int pixelSize, int weight, QWidget *parent);

// What a desk column shows with nothing to list: an icon, a title and a line,
// centred between stretches. The caller may insert an action below the line.
QWidget *supportEmptyState(const QString &icon, int iconSize, const QString &title, int titleSize, const QString &text,
                           QWidget *parent);

} // namespace orvane
