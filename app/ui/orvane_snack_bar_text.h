#pragma once

class QString;
class QWidget;

namespace orvane {

// Shows `text` in a floating snack bar of the messenger around `from`; does
// nothing when `from` has none (a widget not yet in a window).
void showOrvaneSnackBarText(const QWidget *from, const QString &text);

} // namespace orvane
