#include "app/core/log.h"

namespace orvane {

Q_LOGGING_CATEGORY(orvaneLog, "orvane")

void log(const QString &line)
{
    qCInfo(orvaneLog).noquote() << line;
}

QString errorWithStack(const QString &error)
{
    // C++ exceptions carry no stack; the line break keeps the log format that
    // readers of the log expect after an error.
    return error + QStringLiteral("\n");
}

} // namespace orvane
