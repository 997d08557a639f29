#pragma once

#include <QString>

#include <stdexcept>

namespace orvane {

// The failure of a back-end function call: a normalised code ("not-found",
// "unavailable", ...) and the back end's (or the transport's) message.
// Text form: "OrvaneCallableException(<code>, <message>)".
class OrvaneCallableException : public std::runtime_error {
public:
    OrvaneCallableException(QString code, QString message);

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    QString text() const;

private:
    QString m_code;
    QString m_message;
};

} // namespace orvane
