#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace orvane {

// Recognises errors that mean the machine or the process ran out of memory,
// wherever they were caught.
class MemoryPressureExceptionHelper {
public:
    // Operating-system codes of exhausted memory: the Windows codes
    // ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY, ERROR_NO_SYSTEM_RESOURCES,
    // ERROR_COMMITMENT_LIMIT, ERROR_NOT_ENOUGH_QUOTA, and ENOMEM here.
    static bool isOutOfMemoryCode(int code);

    // A failed allocation, an OrvaneError of the out-of-memory kind, a
    // system or file-system error with an out-of-memory code, or an error
    // whose text says so.
    static bool isOutOfMemory(const std::exception_ptr &error);
    static bool isOutOfMemoryText(const QString &text);

    // The code of an operating-system error in its text form
    // "... (OS Error: <message>, errno = <code>)"; none when absent.
    static std::optional<int> osErrorCodeInText(const QString &text);
};

} // namespace orvane
