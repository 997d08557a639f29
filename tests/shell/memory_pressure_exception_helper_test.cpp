/*
 * Checks how MemoryPressureExceptionHelper tells memory exhaustion from other failures, first for
 * exception objects and then for bare message text. Both tests walk a table of inputs with
 * expected answers, and the near misses matter as much as the hits: a missing file or a full disk
 * must not be taken for lack of memory.
 */
#include "app/core/errors.h"
#include "app/shell/memory_pressure_exception_helper.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

using namespace orvane;

TEST(MemoryPressureExceptionHelperTest, RecognisesOutOfMemoryErrors)
{
    // Wraps the error without throwing it. The osError helper below does the same with a plain
    // system_error, so codes are tried through both exception types.
    const auto fsError = [](int code) {
        return std::make_exception_ptr(std::filesystem::filesystem_error(
            "write", std::filesystem::path("/tmp/x"), std::error_code(code, std::system_category())));
    };
    const auto osError = [](int code) {
        return std::make_exception_ptr(std::system_error(std::error_code(code, std::system_category()), "alloc"));
    };
    struct Case {
        const char *name;
        std::exception_ptr error;
        bool expected;
    };
    // An error can match by type, by kind, by system code or by its message, which is compared
    // without regard to case. The last row is a null exception_ptr; rethrowing one is undefined
    // behaviour, so the helper has to answer false without doing so.
    const std::vector<Case> cases{
        {"failed allocation", std::make_exception_ptr(std::bad_alloc()), true},
        {"array allocation", std::make_exception_ptr(std::bad_array_new_length()), true},
        {"out-of-memory kind", std::make_exception_ptr(OrvaneError(OrvaneError::Kind::OutOfMemory, QString())), true},
        {"file-system 8", fsError(8), true},
        {"file-system 1455", fsError(1455), true},
        {"os 14", osError(14), true},
        {"os 1450", osError(1450), true},
        {"os 1816", osError(1816), true},
        {"os ENOMEM", osError(ENOMEM), true},
        {"os ENOENT", osError(ENOENT), false},
        {"file-system ENOSPC", fsError(ENOSPC), false},
        {"text in a plain error", std::make_exception_ptr(std::runtime_error("mmap: Cannot Allocate Memory")), true},
        {"unrelated error", std::make_exception_ptr(OrvaneError(QStringLiteral("workspace_http_503"))), false},
        {"empty text", std::make_exception_ptr(std::runtime_error("")), false},
        {"no error", std::exception_ptr(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemoryPressureExceptionHelper::isOutOfMemory(c.error), c.expected);
    }
}

TEST(MemoryPressureExceptionHelperTest, RecognisesOutOfMemoryTexts)
{
    struct Case {
        const char *text;
        bool expected;
    };
    // Phrases match anywhere in the text and in any case. An errno number counts only next to an
    // OS error: 1816 inside one is a hit, while "errno = 8" on its own is not, although code 8 in
    // a filesystem_error is.
    const std::vector<Case> cases{
        {"OutOfMemoryError: Out of Memory", true},
        {"java.lang.OUTOFMEMORY", true},
        {"fork failed: Cannot allocate memory", true},
        {"Not enough memory resources are available to process this command.", true},
        {"Not enough storage is available to process this command.", true},
        {"The paging file is too small for this operation to complete.", true},
        // The code of an OS error that reaches us only as text.
        {"FileSystemException: Cannot open file (OS Error: Quota exceeded, errno = 1816)", true},
        {"ProcessException: start failed (OS Error: Resource temporarily unavailable, errno = 1450)", true},
        {"FileSystemException: Cannot open file (OS Error: No such file or directory, errno = 2)", false},
        {"not enough space on the disk", false},
        {"errno = 8 without an OS error", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MemoryPressureExceptionHelper::isOutOfMemoryText(QString::fromUtf8(c.text)), c.expected);
    }
}
