#pragma once

#include <QString>

class QWidget;

namespace orvane::test {

// With ORVANE_RENDER_PNG=1 saves a picture of the widget to
// <build>/tests/ui-renders/<name>.png, for a person to look at.
void renderIfAsked(QWidget *widget, const QString &name);

// Shows a top-level widget and waits until it is exposed and active.
void showAndActivate(QWidget *window);

// The pointer enters or leaves the widget (the offscreen platform moves no
// real pointer, so hover is set by hand).
void sendEnter(QWidget *widget);
void sendLeave(QWidget *widget);

} // namespace orvane::test
