#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace orvane {

// The error that travels between layers. Its text form is "<kind>: <message>"
// (or the message alone for a plain code error), which is what log lines show
// and what later rules match on: "TimeoutException", "SocketException",
// "failed host lookup", "HandshakeException", snake_case codes such as
// "workspace_http_503".
class OrvaneError : public std::runtime_error {
public:
    enum class Kind {
        Plain,      // message is the whole text, usually a snake_case code
        Timeout,    // "TimeoutException"
        Socket,     // "SocketException"
        Handshake,  // "HandshakeException"
        Http,       // "HttpException"
        Format,     // "FormatException"
        State,      // "Bad state"
        Argument,   // "ArgumentError"
        FileSystem, // "FileSystemException"
        OutOfMemory // "OutOfMemoryError"
    };

    explicit OrvaneError(const QString &message, Kind kind = Kind::Plain);
    OrvaneError(Kind kind, const QString &message) : OrvaneError(message, kind) {}

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString text() const { return m_text; }

    static QString kindName(Kind kind);

private:
    Kind m_kind;
    QString m_message;
    QString m_text;
};

// "TimeoutException after 0:00:05.000000"-style helpers, so every time-out
// reads the same wherever it is raised.
OrvaneError timeoutError(qint64 ms, const QString &what = QString());

// Text of any caught error, for log lines and error reports.
QString errorText(const std::exception_ptr &error);
QString errorText(const std::exception &error);

// Rethrows `error` and tells whether it is an OrvaneError of `kind`.
bool isErrorKind(const std::exception_ptr &error, OrvaneError::Kind kind);

} // namespace orvane
