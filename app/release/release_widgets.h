#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace orvane {

// Plain text (never guessed as rich text) in the kit's font.
QLabel *releasePlainLabel(const QString &text, double size, const QColor &color, int weight = 400);
// A snack bar from the messenger of `widget`'s window; logged when there is
// none.
void releaseShowSnackBar(QWidget *widget, const QString &text);

} // namespace orvane
