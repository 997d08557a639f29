/*
 * Reads a caught exception of unknown type as a code, a one-line summary or a hint that retrying
 * may help. Each of these first asks asCallableFailure for the typed exception; for other types
 * summary and isTransient fall back to the error's text, while code throws. The text tests are
 * case-insensitive substring searches, so they are guesses from wording.
 */
#include "app/remote/callable_failure.h"

#include "app/core/errors.h"
#include "app/remote/orvane_callable_exception.h"

namespace orvane {

namespace {
// Rethrowing is how the object behind an exception_ptr can be reached by type. The result points
// into that object, so the caller's holder has to live as long as the pointer is used. Null means
// no error or another type, and holder is then untouched.
const OrvaneCallableException *asCallableFailure(const std::exception_ptr &error, std::exception_ptr &holder)
{
    if (!error)
        return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const OrvaneCallableException &e) {
        // `holder` keeps the exception object alive for the caller.
        holder = error;
        return &e;
    } catch (...) {
        return nullptr;
    }
}
} // namespace

QString CallableFailure::summary(const std::exception_ptr &error)
{
    std::exception_ptr holder;
    if (const auto *callable = asCallableFailure(error, holder)) {
        const QString message = callable->message().trimmed();
        // Code "not-found" with message " No chat " gives "not-found No chat"; a blank message
        // leaves no trailing space.
        return message.isEmpty() ? callable->code() : callable->code() + QLatin1Char(' ') + message;
    }
    return errorText(error);
}

QString CallableFailure::code(const std::exception_ptr &error)
{
    std::exception_ptr holder;
    if (const auto *callable = asCallableFailure(error, holder))
        return callable->code();
    throw OrvaneError(OrvaneError::Kind::Argument,
                      QStringLiteral("Invalid argument (error): Not a callable failure: %1").arg(errorText(error)));
}

bool CallableFailure::isTransient(const std::exception_ptr &error)
{
    std::exception_ptr holder;
    if (const auto *callable = asCallableFailure(error, holder)) {
        const QString &code = callable->code();
        if (code == QLatin1String("unavailable") || code == QLatin1String("deadline-exceeded"))
            return true;
        if (code == QLatin1String("unknown") && looksLikeTransportFailure(callable->message()))
            return true;
        // Codes not settled above, "unknown" included, are still transient if their full text
        // sounds like a connection problem.
        return looksLikeTransportFailure(callable->text());
    }
    return looksLikeTransportFailure(errorText(error));
}

bool CallableFailure::looksLikeTransportFailure(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return false;
    const QString lower = text->toLower();
    if (lower.contains(QLatin1String("offline")) || lower.contains(QLatin1String("network"))
        || lower.contains(QLatin1String("unavailable")))
        return true;
    return looksLikeTlsFailure(lower);
}

bool CallableFailure::looksLikeTlsFailure(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Lowered again although looksLikeTransportFailure passes lower case, because this function
    // can also be called on its own.
    const QString lower = text.toLower();
    for (const char *word : {"tls", "ssl", "secure connection", "handshake", "certificate"}) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace orvane
