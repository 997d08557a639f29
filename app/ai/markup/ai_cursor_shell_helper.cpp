/*
 * Turns the agent's shell tool calls into command activities, and those into fenced blocks inside
 * the chat text. A call's arguments give the commands and the title, its result gives output, exit
 * code and duration, and exit code, output and status together decide whether it runs, failed or
 * succeeded. The block carries a marker and an id line, by which a later update of the same call
 * finds and removes the earlier block before the new one is appended. Writing and removing must
 * therefore agree on the exact form of both lines. Nothing is kept between calls except constant
 * tables and patterns.
 */
#include "app/ai/markup/ai_cursor_shell_helper.h"

#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/markup/ai_shell_command_title_helper.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QRegularExpression>

#include <cmath>

namespace orvane {
namespace {

// Patterns without the case flag are matched against lowercased text, so they must be written in
// lower case. argKeyList needs at least two names: "command, cwd" matches, a lone "ls" does not.
struct ShellPatterns {
    AiTextPattern exitCode{QStringLiteral("exit code:\\s*(-?\\d+)"), AiTextPattern::CaseInsensitive};
    AiTextPattern argKeyList{QStringLiteral("^[a-zA-Z_][\\w]*(?:,\\s*[a-zA-Z_][\\w]*)+$")};
    AiTextPattern segfault{QStringLiteral("\\bsegmentation fault\\b")};
    AiTextPattern killed{QStringLiteral("\\bkilled\\b")};
    AiTextPattern errorWord{QStringLiteral("\\berror:\\s+\\w")};
    AiTextPattern errorStart{QStringLiteral("^\\s*error:"), AiTextPattern::CaseInsensitive};
};

const ShellPatterns &shellPatterns()
{
    // Built on the first call and shared from then on; the language makes this initialisation
    // happen once even with several threads.
    static const ShellPatterns patterns;
    return patterns;
}

QString shellNorm(const QString &text) { return text.trimmed().toLower(); }

// keep is smaller than limit to leave room for the ellipsis: with 96 and 93, a text of 96
// characters stays whole and one of 97 is cut to 93 or fewer plus the ellipsis.
QString shellEllipsize(const QString &text, qsizetype limit, qsizetype keep)
{
    return text.size() <= limit ? text : safeLeft(text, keep) + QStringLiteral("\u2026");
}

// Accepts whole numbers and strings that are entirely a whole number, so " 2 " gives 2, while "1x"
// and a fractional number give no code.
std::optional<qint64> shellExitCodeValue(const Json &value)
{
    if (value.is_number_integer())
        return jsonLenientInt(value);
    if (value.is_string()) {
        bool ok = false;
        const qint64 code = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return code;
    }
    return std::nullopt;
}

const Json &shellExitCodeMember(const Json &map)
{
    return jsonHas(map, "exitCode") ? jsonMember(map, "exitCode") : jsonMember(map, "exit_code");
}

} // namespace

bool AiCursorShellHelper::isShellTool(const QString &toolName)
{
    const QString name = shellNorm(toolName);
    if (name.isEmpty())
        return false;
    static const QStringList names{QStringLiteral("shell"),    QStringLiteral("run_terminal_cmd"),
                                   QStringLiteral("terminal"), QStringLiteral("bash"),
                                   QStringLiteral("execute_command"), QStringLiteral("run_command")};
    // Any name containing "shell" is accepted here, so the exclusion of "semantic" below affects
    // only names that matched through "terminal".
    if (names.contains(name) || AiTextFind::contains(name, QLatin1String("shell")))
        return true;
    return AiTextFind::contains(name, QLatin1String("terminal"))
        && !AiTextFind::contains(name, QLatin1String("semantic"));
}

bool AiCursorShellHelper::shouldRecordStatus(const QString &toolStatus)
{
    static const QStringList statuses{QStringLiteral("running"),  QStringLiteral("in_progress"),
                                      QStringLiteral("completed"), QStringLiteral("complete"),
                                      QStringLiteral("success"),  QStringLiteral("error"),
                                      QStringLiteral("failed")};
    return statuses.contains(shellNorm(toolStatus));
}

// The order of the keys is their priority. A blank value does not end the search, and the text
// returned is trimmed and never empty.
std::optional<QString> AiCursorShellHelper::_firstNonEmpty(const AiToolPayloadMap &map,
                                                           std::initializer_list<const char *> keys)
{
    if (!map)
        return std::nullopt;
    for (const char *key : keys) {
        const QString text = jsonText(*map, key).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

// A single command argument wins over the commands list, and the summary is used only when neither
// gives text.
QStringList AiCursorShellHelper::_commandsFromArgs(const AiToolPayloadMap &args, const QString &argsSummary)
{
    if (const auto command = _firstNonEmpty(args, {"command", "cmd", "script", "shell_command", "shellCommand"}))
        return {*command};
    if (args) {
        const Json &list = jsonMember(*args, "commands");
        if (list.is_array()) {
            QStringList commands;
            for (const Json &element : list) {
                const QString text = jsonValueText(element).trimmed();
                if (!text.isEmpty())
                    commands.append(text);
            }
            if (!commands.isEmpty())
                return commands;
        }
    }
    const QString summary = argsSummary.trimmed();
    // A comma suggests a list of argument names rather than a command, so "command, cwd" yields
    // nothing and "ls -la" becomes the command.
    if (!summary.isEmpty() && !summary.contains(QLatin1Char(',')))
        return {summary};
    return {};
}

bool AiCursorShellHelper::_looksLikeArgKeyList(const QString &text)
{
    return shellPatterns().argKeyList.isMatch(text);
}

QString AiCursorShellHelper::_titleFromArgs(const AiToolPayloadMap &args, const QString &argsSummary,
                                            const QStringList &commands)
{
    // An explicit description from the agent comes first and is shortened if needed; a summary is
    // used only if it fits whole and is not a list of argument names.
    if (const auto title = _firstNonEmpty(args, {"description", "purpose", "reason", "task", "title"}))
        return shellEllipsize(*title, 96, 93);
    const QString summary = argsSummary.trimmed();
    if (!summary.isEmpty() && !summary.startsWith(QLatin1String("command:")) && summary.size() <= 96
        && !_looksLikeArgKeyList(summary))
        return summary;
    if (commands.isEmpty())
        return QStringLiteral("Run shell command");
    return AiShellCommandTitleHelper::summarize(commands);
}

// Searches the result from the most direct form to the most indirect: plain text, a text field, a
// wrapped object and finally the exit code. It calls itself for decoded strings and for wrappers,
// and nullopt means that nothing readable was found.
std::optional<QString> AiCursorShellHelper::_extractOutputText(const Json &result)
{
    if (result.is_null())
        return std::nullopt;
    if (result.is_string()) {
        const QString text = QString::fromStdString(result.get<std::string>()).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        // A string may itself hold an encoded object. It is decoded so that its fields are
        // searched, instead of showing the raw encoding as output.
        const AiToolPayloadMap decoded = AiCursorToolPayloadHelper::asMap(result);
        if (!decoded)
            return text;
        return _extractOutputText(*decoded);
    }
    if (!result.is_object()) {
        const QString text = jsonValueText(result).trimmed();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    // Only string values count in this pass. An object under one of these keys is left for the
    // wrapper pass below, where {"result": {"stdout": "ok"}} gives "ok".
    for (const char *key : {"output", "stdout", "stderr", "combinedOutput", "text", "result", "content", "message"}) {
        const Json &value = jsonMember(result, key);
        if (value.is_string()) {
            const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    QStringList streams;
    for (const char *key : {"stdout", "stderr"}) {
        const QString text = jsonText(result, key).trimmed();
        if (!text.isEmpty())
            streams.append(text);
    }
    if (!streams.isEmpty())
        return streams.join(QLatin1Char('\n'));
    for (const char *key : {"value", "success", "data", "result"}) {
        const Json &value = jsonMember(result, key);
        if (value.is_null())
            continue;
        if (auto inner = _extractOutputText(value); inner && !inner->isEmpty())
            return inner;
    }
    const Json &exitCode = shellExitCodeMember(result);
    // Written in the form that exitCodeFromOutputText reads. The code thus survives in the output
    // lines, the only place commandFenceFromActivity can take it from.
    if (!exitCode.is_null())
        return QStringLiteral("exit code: ") + jsonValueText(exitCode);
    return std::nullopt;
}

// A running call gets no output lines unless the caller passes false to look at them anyway, as
// activityFromToolCall does first.
QStringList AiCursorShellHelper::_outputLinesFromResult(const std::optional<Json> &result, bool running)
{
    if (running || !result)
        return {};
    const auto text = _extractOutputText(*result);
    if (!text || text->trimmed().isEmpty())
        return {};
    return text->split(QLatin1Char('\n'));
}

std::optional<qint64> AiCursorShellHelper::_durationMsFromResult(const std::optional<Json> &result)
{
    const AiToolPayloadMap outer = AiCursorToolPayloadHelper::asMap(result);
    if (!outer)
        return std::nullopt;
    const AiToolPayloadMap value = AiCursorToolPayloadHelper::asMap(jsonMember(*outer, "value"));
    // The inner object is searched before the outer one. Both maps are locals that live to the end
    // of the method, which keeps the found pointer valid.
    const Json &inner = value ? *value : *outer;
    const Json *found = nullptr;
    for (const char *key : {"executionTime", "durationMs", "duration_ms"}) {
        // The first key present settles the matter: if its value is not a number, no other key is
        // tried.
        if (!found && inner.is_object() && inner.contains(key))
            found = &inner.at(key);
    }
    for (const char *key : {"executionTime", "durationMs"}) {
        if (!found && outer->contains(key))
            found = &outer->at(key);
    }
    if (!found || !found->is_number())
        return std::nullopt;
    const double ms = found->get<double>();
    // Zero, negative and non-finite values count as no duration, and the upper bound keeps the
    // rounded value well within qint64. 1249.6 becomes 1250.
    if (!std::isfinite(ms) || ms <= 0 || ms >= 9.0e15)
        return std::nullopt;
    return qint64(std::llround(ms));
}

// Finds the phrase anywhere in the text, in any case: "Exit code: -1" gives -1. Digits too large
// for qint64 give nullopt.
std::optional<qint64> AiCursorShellHelper::exitCodeFromOutputText(const QString &text)
{
    const auto m = shellPatterns().exitCode.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 code = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(code) : std::nullopt;
}

std::optional<qint64> AiCursorShellHelper::exitCodeFromOutputLines(const QStringList &outputLines)
{
    for (const QString &line : outputLines) {
        if (const auto code = exitCodeFromOutputText(line))
            return code;
    }
    return std::nullopt;
}

// A string result is searched for the phrase, an object only for its own top-level field. A code
// inside the object's output is left to the line search in resolveExitCode.
std::optional<qint64> AiCursorShellHelper::exitCodeFromResult(const std::optional<Json> &result)
{
    if (!result)
        return std::nullopt;
    if (result->is_string())
        return exitCodeFromOutputText(QString::fromStdString(result->get<std::string>()));
    const AiToolPayloadMap map = AiCursorToolPayloadHelper::asMap(*result);
    if (!map)
        return std::nullopt;
    return shellExitCodeValue(shellExitCodeMember(*map));
}

// The structured result is more reliable than words in the output, so the lines are searched only
// when it has no code.
std::optional<qint64> AiCursorShellHelper::resolveExitCode(const QStringList &outputLines,
                                                           const std::optional<Json> &result)
{
    if (const auto code = exitCodeFromResult(result))
        return code;
    return exitCodeFromOutputLines(outputLines);
}

// A single matching line is enough. This is a guess from wording, which is why shellOutcomeFlags
// asks for it only without an exit code.
bool AiCursorShellHelper::outputLooksLikeFailure(const QStringList &outputLines)
{
    const auto &p = shellPatterns();
    for (const QString &line : outputLines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString lower = trimmed.toLower();
        for (const char *needle :
             {"no such file or directory", "command not found", "permission denied", "not a valid identifier"}) {
            if (AiTextFind::contains(lower, QLatin1String(needle)))
                return true;
        }
        // errorWord finds "error: x" in the middle of a line but needs a word after it; errorStart
        // accepts a bare "Error:" at the start.
        if (p.segfault.isMatch(lower) || p.killed.isMatch(lower) || p.errorWord.isMatch(lower)
            || p.errorStart.isMatch(trimmed))
            return true;
    }
    return false;
}

// Evidence is ranked: exit code, then wording of the output, then status. With exit code 0 a line
// "error: x" still counts as success. The status must arrive trimmed and in lower case, as
// activityFromToolCall passes it.
AiShellOutcomeFlags AiCursorShellHelper::shellOutcomeFlags(std::optional<qint64> exitCode, const QString &status,
                                                           const QStringList &outputLines)
{
    // The initialisers go by position: failed comes first and succeeded last, so reordering the
    // fields would change the meaning here.
    if (exitCode)
        return *exitCode == 0 ? AiShellOutcomeFlags{false, false, true} : AiShellOutcomeFlags{true, false, false};
    if (outputLooksLikeFailure(outputLines))
        return {true, false, false};
    AiShellOutcomeFlags flags;
    flags.running = status == QLatin1String("running") || status == QLatin1String("in_progress");
    flags.failed = status == QLatin1String("error") || status == QLatin1String("failed");
    // A status outside these lists leaves all three flags false.
    flags.succeeded = !flags.running && !flags.failed
        && (status == QLatin1String("completed") || status == QLatin1String("complete")
            || status == QLatin1String("success"));
    return flags;
}

// Gives nullopt for other tools, for a blank call id, which could not be matched later, and for
// calls without any command.
std::optional<AiCommandActivity> AiCursorShellHelper::activityFromToolCall(
    const std::optional<Json> &args, const QString &argsSummary, const std::optional<Json> &result,
    const QString &callId, const QString &toolName, const QString &toolStatus, std::optional<qint64> durationMs)
{
    const QString id = callId.trimmed();
    if (!isShellTool(toolName) || id.isEmpty())
        return std::nullopt;
    const AiToolPayloadMap map = AiCursorToolPayloadHelper::asMap(args);
    const QStringList commands = _commandsFromArgs(map, argsSummary);
    if (commands.isEmpty())
        return std::nullopt;
    const QString status = shellNorm(toolStatus);
    // The output is read regardless of status because the outcome depends on it. It is read again
    // below with the outcome known, so a call still running shows no lines, while one marked
    // running but with an exit code keeps them.
    const QStringList probe = _outputLinesFromResult(result, false);
    const auto outcome = shellOutcomeFlags(resolveExitCode(probe, result), status, probe);
    AiCommandActivity activity;
    activity.title = _titleFromArgs(map, argsSummary, commands);
    activity.outputLines = _outputLinesFromResult(result, outcome.running);
    activity.id = QStringLiteral("cursor:") + id;
    activity.commands = commands;
    activity.isRunning = outcome.running;
    activity.succeeded = outcome.succeeded;
    activity.failed = outcome.failed;
    // A duration measured by the caller takes precedence over the one in the result.
    activity.durationMs = durationMs ? durationMs : _durationMsFromResult(result);
    return activity;
}

std::optional<QString> AiCursorShellHelper::commandFenceFromActivity(const AiCommandActivity &command)
{
    const QString id = command.id.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    const auto exitCode = resolveExitCode(command.outputLines);
    // A non-zero code in the output lines makes the status an error even if the activity says it
    // succeeded. With neither a flag nor a code the block says running.
    const QString status = command.failed || (exitCode && *exitCode != 0) ? QStringLiteral("error")
        : command.succeeded || (exitCode && *exitCode == 0)                ? QStringLiteral("success")
                                                                            : QStringLiteral("running");
    // Field text is the agent's: a run of backticks would close the block and
    // a line break would start a line of another kind, so neither gets in.
    QString block = QStringLiteral("```orvane-command\n<!-- orvane-cursor-shell -->\nid: ")
        + AiMarkupFence::asBlockLine(id) + QLatin1Char('\n');
    const QString title = AiMarkupFence::asBlockLine(command.title.trimmed()).trimmed();
    if (!title.isEmpty())
        block += QStringLiteral("title: ") + title + QLatin1Char('\n');
    block += QStringLiteral("status: ") + status + QLatin1Char('\n');
    if (command.durationMs && *command.durationMs > 0)
        block += QStringLiteral("duration_ms: ") + QString::number(*command.durationMs) + QLatin1Char('\n');
    // The pair must stand first among the alternatives, or a Windows line break would be split
    // twice.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    for (const QString &commandLine : command.commands) {
        // A heredoc or other multi-line command keeps its lines, one "run: "
        // line each; a blank "run: " line would read back as output.
        const QString safe = AiMarkupFence::withoutFenceTicks(commandLine);
        for (const QString &line : safe.split(lineBreak)) {
            if (!line.trimmed().isEmpty())
                block += QStringLiteral("run: ") + line + QLatin1Char('\n');
        }
    }
    for (const QString &line : command.outputLines)
        block += AiMarkupFence::asBlockLine(line) + QLatin1Char('\n');
    return block + QStringLiteral("```\n\n");
}

// Removes each marked block whose id line names this call, and leaves other blocks alone. Taking
// the next three backticks as the end works because the writer lets no such run into the fields.
QString AiCursorShellHelper::_stripShellFencesForKey(const QString &text, const QString &id)
{
    static const QString marker = QStringLiteral("<!-- orvane-cursor-shell -->");
    static const QString opener = QStringLiteral("```orvane-command");
    // The whole line: "id: cursor:call_1" must not match the block of
    // "cursor:call_10".
    const QString key = QStringLiteral("id: ") + AiMarkupFence::asBlockLine(id);
    QString out = text;
    for (qsizetype from = 0;;) {
        const qsizetype at = out.indexOf(marker, from);
        if (at < 0)
            break;
        const qsizetype start = out.lastIndexOf(opener, at);
        // Moves past this marker before anything can skip the rest of the loop, so each round
        // makes progress.
        from = at + marker.size();
        if (start < 0)
            continue;
        const qsizetype close = out.indexOf(QStringLiteral("```"), from);
        // A block without a closing fence is taken to reach the end of the text.
        qsizetype end = close < 0 ? out.size() : close + 3;
        if (close >= 0 && end < out.size() && out.at(end) == QLatin1Char('\n'))
            ++end;
        bool holdsKey = false;
        for (const QStringView line : QStringView(out).mid(start, end - start).split(QLatin1Char('\n')))
            holdsKey = holdsKey || line.trimmed() == key;
        if (holdsKey) {
            out.remove(start, end - start);
            // The text after the block has moved up to start, so the search goes on from there and
            // misses no block that followed.
            from = start;
        }
    }
    return out;
}

// The new block goes to the end of the text, not to the old one's place. The id is trimmed as
// commandFenceFromActivity trims it, so both make the same id line; a blank id removes nothing.
QString AiCursorShellHelper::upsertSynthesizedFence(const QString &id, const QString &text, const QString &block)
{
    if (id.trimmed().isEmpty())
        return text + block;
    return _stripShellFencesForKey(text, id.trimmed()) + block;
}

bool AiCursorShellHelper::isVerifyBridgeCurl(const QStringList &commandLines)
{
    const QString joined = commandLines.join(QLatin1Char(' ')).toLower();
    return AiTextFind::contains(joined, QLatin1String("127.0.0.1"))
        && (AiTextFind::contains(joined, QLatin1String("/verify"))
            || AiTextFind::contains(joined, QLatin1String(":4782")));
}

} // namespace orvane
