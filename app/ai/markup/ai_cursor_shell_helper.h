#pragma once

#include "app/ai/model/ai_activity_item.h"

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

    // The command block of one command, or none without an id. Its status
    // word comes from the flags and the exit code in the output, never from
    // `isRunning`.
    static std::optional<QString> commandFenceFromActivity(const AiCommandActivity &command);
    // Earlier blocks of `id` removed and `block` appended: a command's block
    // always stands at the end of the reply.
    static QString upsertSynthesizedFence(const QString &id, const QString &text, const QString &block);
};

} // namespace orvane
