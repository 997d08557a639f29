/*
 * Turns a failed check into a std::logic_error or a log line, depending on one process-wide flag;
 * both carry the condition's text, the file and the line. assertFailed returns to its caller only
 * on the logging path.
 */
#include "app/core/orvane_assert.h"

#include <stdexcept>
#include <string>

namespace orvane {
namespace {
bool g_assertThrows = false;
}

void setAssertThrows(bool on) { g_assertThrows = on; }
bool assertThrows() { return g_assertThrows; }

void assertFailedThrow(const char *cond, const char *file, int line)
{
    throw std::logic_error(std::string("Assertion failed: ") + cond + " (" + file + ":" +
                           std::to_string(line) + ")");
}

void assertFailed(const char *cond, const char *file, int line)
{
    if (g_assertThrows)
        assertFailedThrow(cond, file, line);
    log(QStringLiteral("Assertion failed: %1 (%2:%3)").arg(QLatin1String(cond), QLatin1String(file)).arg(line));
}

} // namespace orvane
