#pragma once

class QWidget;

namespace orvane {

// Fades a widget of an account screen in on the project's clock, after an
// optional delay; the animation belongs to the widget and ends with it.
void fadeInAccountWidget(QWidget *widget, int delayMs, int durationMs);

} // namespace orvane
