/*
 * Builds one text form for a failed call, used by both what() and text().
 */
#include "app/remote/orvane_callable_exception.h"

namespace orvane {

namespace {
QString callableExceptionText(const QString &code, const QString &message)
{
    return QStringLiteral("OrvaneCallableException(%1, %2)").arg(code, message);
}
} // namespace

// The base is initialised before the members, so both strings are read before they are moved.
OrvaneCallableException::OrvaneCallableException(QString code, QString message)
    : std::runtime_error(callableExceptionText(code, message).toStdString()),
      m_code(std::move(code)),
      m_message(std::move(message))
{
}

QString OrvaneCallableException::text() const { return callableExceptionText(m_code, m_message); }

} // namespace orvane
