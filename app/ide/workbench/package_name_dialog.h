#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvane {

// Asks for one package name over the window of `context`, with the tool's
// command line as the subtitle and `actionLabel` on the confirm button. The
// answer is trimmed; an empty one, Cancel or a dismissal gives none.
QCoro::Task<std::optional<QString>> showPackageNameDialog(QString actionLabel, QWidget *context, QString subtitle,
                                                          QString title);

} // namespace orvane
