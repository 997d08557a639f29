#pragma once

#include <QString>

#include <exception>

namespace orvane {

// Recognises errors that mean the disk is full, wherever they were caught.
class DiskSpaceExceptionHelper {
public:
    // 112 is the Windows ERROR_DISK_FULL, 28 is ENOSPC.
    static bool isDiskFullCode(int code);

    // A file-system error with a disk-full code, or an error whose text says so.
    static bool isDiskFull(const std::exception_ptr &error);
    static bool isDiskFullText(const QString &text);
};

} // namespace orvane
