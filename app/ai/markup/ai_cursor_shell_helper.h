#pragma once

#include "app/ai/model/ai_activity_item.h"
#include "app/core/ordered_json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

class AiToolPayloadMap;

// At most one flag is set.
struct AiShellOutcomeFlags {
    bool failed = false;
    bool running = false;
    bool succeeded = false;
    friend bool operator==(const AiShellOutcomeFlags &, const AiShellOutcomeFlags &) = default;
};

// Shell tool calls of the agent: the command record, its block in the reply
// and the outcome read from results and output lines.
class AiCursorShellHelper {
public:
    static bool isShellTool(const QString &toolName);
    static bool shouldRecordStatus(const QString &toolStatus);

    // None for a tool that is no shell, a blank call id or no command lines.
    static std::optional<AiCommandActivity> activityFromToolCall(const std::optional<Json> &args,
                                                                 const QString &argsSummary,
                                                                 const std::optional<Json> &result,
                                                                 const QString &callId, const QString &toolName,
                                                                 const QString &toolStatus,
                                                                 std::optional<qint64> durationMs = std::nullopt);

    // The command block of one command, or none without an id. Its status
    // word comes from the flags and the exit code in the output, never from
    // `isRunning`.
    static std::optional<QString> commandFenceFromActivity(const AiCommandActivity &command);
    // Earlier blocks of `id` removed and `block` appended: a command's block
    // always stands at the end of the reply.
    static QString upsertSynthesizedFence(const QString &id, const QString &text, const QString &block);

    // The result's exit code when it has one, else the output lines'.
    static std::optional<qint64> resolveExitCode(const QStringList &outputLines,
                                                 const std::optional<Json> &result = std::nullopt);
    static std::optional<qint64> exitCodeFromResult(const std::optional<Json> &result);
    static std::optional<qint64> exitCodeFromOutputText(const QString &text);
    static std::optional<qint64> exitCodeFromOutputLines(const QStringList &outputLines);
    // `status` is compared exactly: callers pass it trimmed and lower-cased.
    static AiShellOutcomeFlags shellOutcomeFlags(std::optional<qint64> exitCode, const QString &status = QString(),
                                                 const QStringList &outputLines = {});
    static bool outputLooksLikeFailure(const QStringList &outputLines);
    // A call of the local verification endpoint.
    static bool isVerifyBridgeCurl(const QStringList &commandLines);

    // The first of `keys` whose value's text form is not blank, trimmed.
    static std::optional<QString> _firstNonEmpty(const AiToolPayloadMap &map, std::initializer_list<const char *> keys);

private:
    static QStringList _commandsFromArgs(const AiToolPayloadMap &args, const QString &argsSummary);
    static QString _titleFromArgs(const AiToolPayloadMap &args, const QString &argsSummary,
                                  const QStringList &commands);
    static bool _looksLikeArgKeyList(const QString &text);
    static QStringList _outputLinesFromResult(const std::optional<Json> &result, bool running);
    static std::optional<QString> _extractOutputText(const Json &result);
    static std::optional<qint64> _durationMsFromResult(const std::optional<Json> &result);
    static QString _stripShellFencesForKey(const QString &text, const QString &id);
};

} // namespace orvane
