#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvane {

// The IDE settings dialog. For now it holds its "Account" section; closing
// it pops the top route.
QCoro::Task<void> showIdeSettingsDialog(QWidget *context);

} // namespace orvane
