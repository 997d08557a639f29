#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// Slims a reply for storage through the background runner: a text of
// 24,576 units or more goes to a short-lived worker with a copy, a shorter
// one is slimmed inline. A failed worker falls back to the inline call.
QCoro::Task<QString> slimForHistoryInBackground(QString text);

} // namespace orvane
