#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/activity/ai_agent_thrash_helper.h"
#include "app/ai/composer/ai_context_working_memory_helper.h"
#include "app/ai/controller/ai_assistant_edited_files.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_turn_file_baselines.h"
#include "app/ai/markup/ai_cursor_edit_paths_helper.h"
#include "app/ai/markup/ai_cursor_shell_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/markup/ai_project_stack_helper.h"
#include "app/ai/model/ai_turn_outcome.h"
#include "app/ai/model/diff_baseline_helper.h"
#include "app/ai/runner/ai_assistant_turn_files.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QVariantMap>

namespace orvane {
namespace {

QString toolsTrimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

// The verify tool's result in the form its verdict is read from: a map's
// "success", "text" and "output", or the text itself. Anything else says
// nothing.
QVariant toolsVerifyResultOf(const std::optional<Json> &result)
{
    if (!result)
        return {};
    if (result->is_string())
        return QString::fromStdString(result->get<std::string>());
    if (!result->is_object())
        return {};
    QVariantMap map;
    if (const auto success = result->find("success"); success != result->end() && success->is_boolean())
        map.insert(QStringLiteral("success"), success->get<bool>());
    for (const char *key : {"text", "output"}) {
        if (const auto value = result->find(key); value != result->end() && value->is_string())
            map.insert(QString::fromLatin1(key), QString::fromStdString(value->get<std::string>()));
    }
    return map;
}

std::optional<AiCommandActivity> toolsShellActivity(const CursorStreamEvent &event)
{
    return AiCursorShellHelper::activityFromToolCall(event.toolArgs, event.toolArgsSummary.value_or(QString()),
                                                     event.toolResult, toolsTrimmed(event.toolCallId),
                                                     event.toolName.value_or(QString()),
                                                     event.toolStatus.value_or(QString()));
}

QString toolsThrashNote(const QString &shellClass, bool thrashing, bool web)
{
    if (!thrashing) {
        return web ? QStringLiteral("Lots of shell commands this turn — prefer editing files and web check over more scripts.")
                   : QStringLiteral("Lots of shell commands this turn — prefer editing files and dart analyze over more scripts.");
    }
    if (shellClass == QLatin1String("env_repair"))
        return QStringLiteral("Repeated environment changes detected — Orvane manages the runtime (node, npm, flutter "
                              "are preinstalled). Fix project files instead of modifying the environment.");
    if (web && shellClass == QLatin1String("npm_install"))
        return QStringLiteral("Repeated npm install detected — Orvane installs dependencies when site preview opens. "
                              "Prefer web check / orvane_verify and fix files listed in Problems.");
    if (web)
        return QStringLiteral("Repeated build commands detected — prefer web check / orvane_verify and fix files "
                              "listed in Problems instead of more npm build loops.");
    return QStringLiteral("Repeated build/analyze commands detected — prefer dart analyze and fix reported issues "
                          "instead of more shell loops.");
}

// The paths an edit call names, as it wrote them: the project-relative
// forms the edit helper returns no longer show a leading "/".
QStringList toolsOfferedPaths(const std::optional<Json> &args, const std::optional<Json> &result)
{
    QStringList offered;
    const auto take = [&offered](const Json &value) {
        const QString text = jsonValueText(value).trimmed();
        if (!text.isEmpty())
            offered.append(text);
    };
    const auto readMap = [&take](const Json &map) {
        if (!map.is_object())
            return;
        for (const char *key : {"path", "file_path", "filePath", "relativePath", "relative_path"}) {
            if (map.contains(key))
                take(map.at(key));
        }
    };
    if (const AiToolPayloadMap map = AiCursorToolPayloadHelper::asMap(args)) {
        readMap(*map);
        for (const char *list : {"paths", "edits"}) {
            const Json &entries = jsonMember(*map, list);
            if (!entries.is_array())
                continue;
            for (const Json &entry : entries) {
                if (entry.is_object())
                    readMap(entry);
                else
                    take(entry);
            }
        }
        readMap(jsonMember(*map, "edit"));
    }
    if (const AiToolPayloadMap map = AiCursorToolPayloadHelper::asMap(result)) {
        readMap(*map);
        readMap(jsonMember(*map, "value"));
    }
    return offered;
}

} // namespace

void AiAssistantCursorStream::_trackCursorToolCall(const TurnScope &scope, const CursorStreamEvent &event)
{
    if (event.kind != CursorStreamEventKind::message || event.messageType.value_or(QString()) != QLatin1String("tool_call"))
        return;
    _recordCursorEditedFilesFromToolCall(scope, event);
    _noteCursorInvokedTool(scope, event);
    _trackCursorActiveToolCall(scope, event);
    _noteCursorShellThrash(scope, event);
    _noteCursorShellCompletion(scope, event);
    _maybeInjectOrvaneAskQuestion(scope, event);
    _maybeInjectFirebaseRegionQuestion(scope, event);
}

void AiAssistantCursorStream::_recordCursorEditedFilesFromToolCall(const TurnScope &scope,
                                                                    const CursorStreamEvent &event)
{
    const QStringList named = AiCursorEditPathsHelper::pathsFromToolCall(event.toolArgs, event.toolResult, event.toolName);
    if (named.isEmpty())
        return;
    // Only paths the call wrote inside the project count, whatever form
    // the helper made of them.
    QSet<QString> inside;
    for (const QString &offered : toolsOfferedPaths(event.toolArgs, event.toolResult)) {
        if (const std::optional<QString> confined = AiAssistantTurnFiles::confinedAgentPath(offered))
            inside.insert(*confined);
    }
    QStringList paths;
    for (const QString &path : named) {
        if (inside.contains(path) && !paths.contains(path))
            paths.append(path);
    }
    if (paths.isEmpty() || !AiCursorEditPathsHelper::shouldTrackEditedFileStatus(event.toolStatus))
        return;
    _rememberBaselinesBeforeCloudEdit(scope, paths);
    AiAssistantEditedFiles &edited = m_editedFiles;
    for (const QString &path : paths)
        edited._recordConversationEditedFile(scope.chatId, path);
    const QString status = toolsTrimmed(event.toolStatus).toLower();
    if (status != QLatin1String("completed") && status != QLatin1String("complete") && status != QLatin1String("success"))
        return;
    std::optional<AiContextLastTouch> touch =
        AiContextLastTouchHelper::fromToolCall(event.toolArgs, event.toolResult, event.toolArgsSummary, event.toolName);
    if (!touch)
        return;
    // The touch names the file as the call did; it must be one of the
    // confined paths, in their form.
    QString touched = touch->path;
    touched.replace(QLatin1Char('\\'), QLatin1Char('/'));
    touched = CloudWorkspaceHelper::toProjectRelativePath(touched.trimmed());
    if (!paths.contains(touched))
        return;
    touch->path = touched;
    core()._turn(scope).noteLastTouch(*touch);
    m_environment.noteProjectLocalEdits();
    if (m_files->cloudProjectIdOfTurn(scope))
        spawn(m_files->pullCloudEditIntoWorkspace(scope, {touched}, false),
              QStringLiteral("ControllerAiAssistant._pullCloudEditIntoWorkspace"));
    try {
        m_environment.ide().noteExternalAgentFileWrite({touched});
    } catch (...) {
        // The IDE learns of the file on its next read; the edit stands.
    }
}

void AiAssistantCursorStream::_rememberBaselinesBeforeCloudEdit(const TurnScope &scope, const QStringList &paths)
{
    // The agent writes in the cloud workspace; the local copy still holds the
    // file as it was until the edit is pulled. Once pulled, the overlay, the
    // IDE's clean copy and the disk all hold the new text, so this is the
    // last moment the text before the turn's edit is known. A later write of
    // the same file keeps the first text.
    TurnSession &turn = core()._turn(scope);
    const std::optional<QString> projectId = m_files->cloudProjectIdOfTurn(scope);
    // A file the editor never held has no text in the session; the
    // workspace mirror still holds it as it was read when the project opened.
    const bool mirrorIsTurns = projectId && CloudWorkspaceFileCache::projectId() == projectId->trimmed();
    bool remembered = false;
    for (const QString &path : paths) {
        const std::optional<QString> recorded = AiTurnFileBaselines::baselineLookup(turn.streamBaselines(), path);
        if (DiffBaselineHelper::isUsableBaselineText(recorded))
            continue;
        std::optional<QString> before = m_files->memoryBaselineForLiveDiff(scope, path);
        if (!DiffBaselineHelper::isUsableBaselineText(before) && mirrorIsTurns)
            before = CloudWorkspaceFileCache::content(path);
        if (!DiffBaselineHelper::isUsableBaselineText(before)) {
            if (mirrorIsTurns)
                _rememberNewFileBaseline(path);
            continue;
        }
        m_baselines.rememberStreamBaseline(scope, path, *before);
        remembered = true;
    }
    if (remembered)
        core()._turn(scope).invalidateStreamBaselinesCache();
}

void AiAssistantCursorStream::_rememberNewFileBaseline(const QString &path)
{
    // Only a file the mirror's listing lacks is new; one still being read
    // is not.
    if (CloudWorkspaceFileCache::pathExists(path) || CloudWorkspaceFileCache::isAwaitingContent(path)
        || CloudWorkspaceFileCache::filePaths().isEmpty())
        return;
    AiIdePort &ide = m_environment.ide();
    try {
        // The review of the agent's change compares with nothing; a review
        // already pending keeps its own text.
        if (!ide.aiDiffBaselineForPath(path))
            ide.setAiDiffBaseline(path, QString());
    } catch (...) {
        // Without it the card opens the file as it is; the edit stands.
    }
}

void AiAssistantCursorStream::_trackCursorActiveToolCall(const TurnScope &scope, const CursorStreamEvent &event)
{
    core()._turn(scope).noteToolCallStatus(toolsTrimmed(event.toolCallId), event.toolStatus);
}

void AiAssistantCursorStream::_noteCursorInvokedTool(const TurnScope &scope, const CursorStreamEvent &event)
{
    const QString name = toolsTrimmed(event.toolName);
    const QString callId = toolsTrimmed(event.toolCallId);
    if (name.isEmpty() && callId.isEmpty())
        return;
    TurnSession &turn = core()._turn(scope);
    turn.noteInvokedTool(name, callId);
    // A result that cannot be read says nothing about the last verdict.
    if (name == QLatin1String("orvane_verify"))
        turn.noteVerifyVerdict(AiTurnOutcome::verifySucceededFromResult(toolsVerifyResultOf(event.toolResult)));
}

void AiAssistantCursorStream::_noteCursorShellThrash(const TurnScope &scope, const CursorStreamEvent &event)
{
    if (core()._isUserAbortedTurn(scope.chatId))
        return;
    const std::optional<AiCommandActivity> command = toolsShellActivity(event);
    if (!command || !(command->isRunning || command->succeeded || command->failed))
        return;
    TurnSession &turn = core()._turn(scope);
    const QString shellClass = AiAgentThrashHelper::classifyShellCommands(command->commands);
    // A call is counted once, on its first event with a known state.
    if (!turn.countShellCall(toolsTrimmed(event.toolCallId), shellClass))
        return;
    const bool web = AiProjectStackHelper::isWebStack(core()._selectedProjectTypeId().value_or(QString()));
    QHash<QString, int> counts;
    for (auto it = turn.shellClassCounts().cbegin(); it != turn.shellClassCounts().cend(); ++it)
        counts.insert(it.key(), int(it.value()));
    const bool thrashing = AiAgentThrashHelper::isThrashingShellClass(counts, web, shellClass);
    const bool exhausted = AiAgentThrashHelper::isShellBudgetExhausted(int(turn.shellCommandCount()));
    if (!thrashing && !exhausted)
        return;
    // Each counted call that still loops adds its line until the next task
    // message carries them to the agent.
    turn.appendMidTurnVerifyNote(toolsThrashNote(shellClass, thrashing, web));
}

void AiAssistantCursorStream::_noteCursorShellCompletion(const TurnScope &scope, const CursorStreamEvent &event)
{
    if (!AiCursorShellHelper::isShellTool(event.toolName.value_or(QString())))
        return;
    const std::optional<AiCommandActivity> command = toolsShellActivity(event);
    if (!command || command->isRunning)
        return;
    if (!AiProjectStackHelper::isWebStack(core()._selectedProjectTypeId().value_or(QString())))
        return;
    TurnSession &turn = core()._turn(scope);
    const std::optional<qint64> exitCode = AiCursorShellHelper::resolveExitCode(command->outputLines, event.toolResult);
    if (exitCode && *exitCode != 0 && AiCursorShellHelper::isVerifyBridgeCurl(command->commands)) {
        turn.setMidTurnVerifyNote(
            QStringLiteral("Orvane verify bridge is not reachable via shell (exit code ") + QString::number(*exitCode)
            + QStringLiteral("). Do not curl 127.0.0.1 and do not look for a verify MCP — call the **orvane_verify** "
                             "custom tool with no args, or continue editing app/page.tsx and components, then open site "
                             "preview. Orvane installs dependencies and verifies there."));
        return;
    }
    if (!command->succeeded || !exitCode || *exitCode != 0)
        return;
    if (AiAgentThrashHelper::classifyShellCommands(command->commands) == QLatin1String("npm_install")) {
        turn.setMidTurnVerifyNote(QStringLiteral(
            "npm install finished successfully (exit code 0). Orvane also installs dependencies when site preview "
            "opens — do not run npm install again. Proceed with the **orvane_verify** custom tool (not an MCP) / web "
            "check."));
        return;
    }
    const QString line = command->commands.join(QStringLiteral(" ; ")).trimmed();
    qint64 completions = 0;
    if (!line.isEmpty())
        completions = turn.noteShellCompletion(line);
    const QString status = toolsTrimmed(event.toolStatus).toLower();
    const bool reportedRunning = status == QLatin1String("running") || status == QLatin1String("in_progress");
    if (reportedRunning || completions >= 2)
        turn.setMidTurnVerifyNote(QStringLiteral("Shell command finished (exit code 0): `") + line
                                  + QStringLiteral("`. Do not poll the terminal or rerun it — call the **orvane_verify** "
                                                   "custom tool (not an MCP) / web check."));
}

} // namespace orvane
