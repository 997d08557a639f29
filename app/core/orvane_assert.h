#pragma once

#include "app/core/log.h"

namespace orvane {
// Tests turn this on so that a broken invariant fails loudly; the program
// only logs it and goes on.
void setAssertThrows(bool on);
bool assertThrows();
[[noreturn]] void assertFailedThrow(const char *cond, const char *file, int line);
// Throws when tests asked for it, otherwise logs the broken invariant.
void assertFailed(const char *cond, const char *file, int line);
} // namespace orvane

#define ORVANE_ASSERT(cond)                                                               \
    do {                                                                                  \
        if (!(cond))                                                                      \
            ::orvane::assertFailed(#cond, __FILE__, __LINE__);                            \
    } while (false)

// For an invariant whose breach would crash the next line: reports it like
// ORVANE_ASSERT, then leaves the function, returning the optional value.
#define ORVANE_ASSERT_OR_RETURN(cond, ...)                                                \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            ::orvane::assertFailed(#cond, __FILE__, __LINE__);                            \
            return __VA_ARGS__;                                                           \
        }                                                                                 \
    } while (false)
