#pragma once

#include <QLoggingCategory>
#include <QString>

namespace orvane {

Q_DECLARE_LOGGING_CATEGORY(orvaneLog)

// The system's own log lines: their text is part of the behaviour, so tests
// read them back through the log-capture fixture.
void log(const QString &line);

// Text form of a caught error together with the stack part the log lines
// append ("... followed by the error, a line break and the stack trace").
QString errorWithStack(const QString &error);

} // namespace orvane
