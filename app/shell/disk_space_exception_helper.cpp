/*
 * Decides whether an error means a full disk, first by the numeric code of a typed file-system
 * error, then by the wording of its text. Text is searched for known phrases before a code is read
 * out of it.
 */
#include "app/shell/disk_space_exception_helper.h"

#include "app/core/errors.h"
#include "app/shell/memory_pressure_exception_helper.h"

#include <filesystem>

namespace orvane {

bool DiskSpaceExceptionHelper::isDiskFullCode(int code) { return code == 112 || code == 28; }

bool DiskSpaceExceptionHelper::isDiskFullText(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("there is not enough space on the disk")) ||
        lower.contains(QLatin1String("no space left on device")) ||
        lower.contains(QLatin1String("out of disk space")))
        return true;
    // A file-system error that reaches us only as text keeps its code in the
    // "(OS Error: ..., errno = N)" part.
    if (!text.contains(QLatin1String("FileSystemException")))
        return false;
    // Read only from text that names the exception type, since a bare 28 elsewhere could mean
    // anything. "errno = 28" there gives true.
    const auto code = MemoryPressureExceptionHelper::osErrorCodeInText(text);
    return code && isDiskFullCode(*code);
}

bool DiskSpaceExceptionHelper::isDiskFull(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        // Rethrowing is the way to reach the typed error inside an exception_ptr.
        std::rethrow_exception(error);
    } catch (const std::filesystem::filesystem_error &e) {
        if (isDiskFullCode(e.code().value()))
            return true;
    } catch (...) {
    }
    return isDiskFullText(errorText(error));
}

} // namespace orvane
