#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

// code, description, error text, stack trace.
using ScrivetCrashReporter = std::function<QCoro::Task<void>(QString, QString, QString, QString)>;

// Hands the editor package the app's clock, log and guarded zone, and the
// crash reporter the shell passes in (this folder sits below the shell).
// Safe to call more than once.
void installScrivetHost(ScrivetCrashReporter reportCrash = {});

} // namespace orvane
