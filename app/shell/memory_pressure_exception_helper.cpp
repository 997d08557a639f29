/*
 * Decides whether an error means exhausted memory, from an exception or from its text. Exceptions
 * are judged by type and code first; what that leaves open falls back to the text check, which
 * looks for known phrases and then for an operating-system code.
 */
#include "app/shell/memory_pressure_exception_helper.h"

#include "app/core/errors.h"

#include <QRegularExpression>

#include <cerrno>
#include <new>
#include <system_error>

namespace orvane {

bool MemoryPressureExceptionHelper::isOutOfMemoryCode(int code)
{
    switch (code) {
    case 8:    // ERROR_NOT_ENOUGH_MEMORY
    case 14:   // ERROR_OUTOFMEMORY
    case 1450: // ERROR_NO_SYSTEM_RESOURCES
    case 1455: // ERROR_COMMITMENT_LIMIT
    case 1816: // ERROR_NOT_ENOUGH_QUOTA
    case ENOMEM:
        return true;
    default:
        return false;
    }
}

std::optional<int> MemoryPressureExceptionHelper::osErrorCodeInText(const QString &text)
{
    // [^\n] keeps the match on one line, so a code further down is not paired with this message.
    // "OS Error: Cannot allocate memory, errno = 12" captures 12.
    static const QRegularExpression pattern(QStringLiteral(R"(OS Error:[^\n]*?errno = (\d+))"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int code = match.captured(1).toInt(&ok);
    // More digits than an int can hold make toInt fail, which gives none.
    return ok ? std::optional<int>(code) : std::nullopt;
}

bool MemoryPressureExceptionHelper::isOutOfMemoryText(const QString &text)
{
    if (text.isEmpty())
        return false;
    // The fragments are in lower case, so the text has to be as well.
    const QString lower = text.toLower();
    static const char *const fragments[] = {
        "out of memory",
        "outofmemory",
        "cannot allocate memory",
        "not enough memory",
        "not enough storage is available to process",
        "the paging file is too small",
    };
    for (const char *fragment : fragments) {
        if (lower.contains(QLatin1String(fragment)))
            return true;
    }
    // Errors that reach us only as text keep their code in this form.
    const auto code = osErrorCodeInText(text);
    return code && isOutOfMemoryCode(*code);
}

bool MemoryPressureExceptionHelper::isOutOfMemory(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        // An exception_ptr hides its type, so the error is thrown again and sorted by the
        // handlers.
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        return true;
    } catch (const OrvaneError &e) {
        // Another kind is not yet a no: control leaves the try block and the text decides below.
        if (e.kind() == OrvaneError::Kind::OutOfMemory)
            return true;
    } catch (const std::system_error &e) {
        // Also covers std::filesystem::filesystem_error.
        if (isOutOfMemoryCode(e.code().value()))
            return true;
    } catch (...) {
    }
    return isOutOfMemoryText(errorText(error));
}

} // namespace orvane
