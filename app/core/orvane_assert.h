#pragma once

#include "app/core/log.h"

namespace orvane {
// Tests turn this on so that a broken invariant fails loudly; the program
// only logs it and goes on.
void setAssertThrows(bool on);
bool assertThrows();
[[noreturn]] void assertFailedThrow(const char *cond, const char *file, int line);
} // namespace orvane

#define ORVANE_ASSERT(cond)                                                               \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            if (::orvane::assertThrows())                                                 \
                ::orvane::assertFailedThrow(#cond, __FILE__, __LINE__);                   \
            ::orvane::log(QStringLiteral("Assertion failed: %1 (%2:%3)")                  \
                              .arg(QLatin1String(#cond), QLatin1String(__FILE__))         \
                              .arg(__LINE__));                                            \
        }                                                                                 \
    } while (false)
