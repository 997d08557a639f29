#pragma once

#include "tests/fixtures/render_if_asked.h"

class QWidget;

namespace orvane::test {

// Shows a top-level widget and waits until it is exposed and active.
void showAndActivate(QWidget *window);

// The pointer enters or leaves the widget (the offscreen platform moves no
// real pointer, so hover is set by hand).
void sendEnter(QWidget *widget);
void sendLeave(QWidget *widget);

} // namespace orvane::test
