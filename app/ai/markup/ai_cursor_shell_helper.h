#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

struct AiShellOutcomeFlags {
    bool failed = false;
    bool running = false;
    bool succeeded = false;
};

// Outcome of a shell command from its output.
class AiCursorShellHelper {
public:
    // The code of the first output line holding "exit code: <n>"; none when
    // no line does or the number does not fit.
    static std::optional<qint64> resolveExitCode(const QStringList &outputLines);
    static AiShellOutcomeFlags shellOutcomeFlags(qint64 exitCode);
};

} // namespace orvane
