#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace orvane {

// How any caught error is read where back-end function failures are
// handled: its code, a one-line summary, and whether retrying may help.
class CallableFailure {
public:
    // "<code> <trimmed message>", or the code alone; for any other error its
    // own text form.
    static QString summary(const std::exception_ptr &error);
    // The code of an OrvaneCallableException. Any other error is a
    // programming fault and throws an ArgumentError ("Not a callable failure").
    static QString code(const std::exception_ptr &error);
    static bool isTransient(const std::exception_ptr &error);

    static bool looksLikeTransportFailure(const std::optional<QString> &text);
    static bool looksLikeTlsFailure(const QString &text);
};

} // namespace orvane
