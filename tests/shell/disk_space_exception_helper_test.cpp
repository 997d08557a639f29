/*
 * Checks how full-disk errors are told from other failures, once from exception objects and once
 * from plain text. Both tests walk a table of cases, and SCOPED_TRACE names the failing row.
 */
#include "app/core/errors.h"
#include "app/shell/disk_space_exception_helper.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

using namespace orvane;

TEST(DiskSpaceExceptionHelperTest, RecognisesFullDiskErrors)
{
    // Keeps the message and path the same in each case, so only the code can decide the result.
    const auto fsError = [](int code) {
        return std::make_exception_ptr(std::filesystem::filesystem_error(
            "write", std::filesystem::path("/tmp/x"), std::error_code(code, std::generic_category())));
    };
    struct Case {
        const char *name;
        std::exception_ptr error;
        bool expected;
    };
    // Errors without a system code are judged by their text: two errors of kind FileSystem give
    // different answers because only one says that no space is left. A null exception pointer is
    // valid input and gives false; it must not be rethrown to look inside.
    const std::vector<Case> cases{
        {"file-system ENOSPC", fsError(ENOSPC), true},
        {"file-system 112", fsError(112), true},
        {"file-system ENOENT", fsError(ENOENT), false},
        {"file-system ENOMEM", fsError(ENOMEM), false},
        {"local store save failure",
         std::make_exception_ptr(OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("No space left on device"))),
         true},
        {"quota text", std::make_exception_ptr(std::runtime_error("write failed: Out Of Disk Space")), true},
        {"other file-system failure",
         std::make_exception_ptr(OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Permission denied"))),
         false},
        {"empty text", std::make_exception_ptr(std::runtime_error("")), false},
        {"no error", std::exception_ptr(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiskSpaceExceptionHelper::isDiskFull(c.error), c.expected);
    }
}

TEST(DiskSpaceExceptionHelperTest, RecognisesFullDiskTexts)
{
    struct Case {
        const char *text;
        bool expected;
    };
    // The phrases match in any case and inside longer text. Codes 112 and 28 count only behind
    // "FileSystemException", so a socket error with 112 is false. "not enough memory" must not be
    // caught by the similar "not enough space".
    const std::vector<Case> cases{
        {"There is not enough space on the disk.", true},
        {"write: NO SPACE LEFT ON DEVICE", true},
        {"no space left on device", true},
        {"Sync stopped: out of disk space", true},
        // A file-system error that reaches us as text keeps its code.
        {"FileSystemException: Cannot write file, path = 'a' (OS Error: Disk full, errno = 112)", true},
        {"FileSystemException: Cannot write file, path = 'a' (OS Error: Disk full, errno = 28)", true},
        {"FileSystemException: Cannot open file, path = 'a' (OS Error: Not found, errno = 2)", false},
        // Only a file-system error's code counts.
        {"SocketException: (OS Error: Unreachable, errno = 112)", false},
        {"not enough memory", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DiskSpaceExceptionHelper::isDiskFullText(QString::fromUtf8(c.text)), c.expected);
    }
}
