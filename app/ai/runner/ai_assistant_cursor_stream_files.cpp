#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_tools_send.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/controller/ai_surface_notifier.h"
#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

namespace orvane {
namespace {

// The editor's file is pulled at once, but not more than once a second.
constexpr qint64 kActiveFilePullIntervalMs = 1000;

} // namespace

// An absolute path that making it relative would quietly turn into a
// project file ("/etc/passwd") is refused as well as "../x".
std::optional<QString> AiAssistantCursorStream::_confinedAgentPath(const QString &path)
{
    QString raw = path;
    raw.replace(QLatin1Char('\\'), QLatin1Char('/'));
    raw = raw.trimmed();
    const QString relative = CloudWorkspaceHelper::toProjectRelativePath(raw);
    QString unrooted = raw;
    while (unrooted.startsWith(QLatin1Char('/')))
        unrooted.remove(0, 1);
    const bool absoluteOutside = raw.startsWith(QLatin1Char('/')) && !relative.isEmpty() && unrooted.startsWith(relative);
    if (relative.isEmpty() || absoluteOutside || !PathConfinement::isPlainRelative(relative)) {
        log(QStringLiteral("ControllerAiAssistant: refused agent file path outside the project: ") + raw);
        return std::nullopt;
    }
    return relative;
}

std::optional<QString> AiAssistantCursorStream::_cloudProjectIdOfTurn(const TurnScope &scope) const
{
    const AiActiveTurnSession &turn = core()._turn(scope);
    const QString root =
        turn.projectRoot.value_or(m_controller.environment().ide().projectRoot().value_or(QString())).trimmed();
    if (CloudWorkspaceHelper::isVirtualRoot(root))
        return CloudWorkspaceHelper::projectIdFromRoot(root);
    // A turn without a root of its own runs in its project's cloud root.
    if (root.isEmpty() && !turn.projectId.value_or(QString()).isEmpty())
        return turn.projectId;
    return std::nullopt;
}

void AiAssistantCursorStream::_noteAppliedEdits(const TurnScope &scope, const QSet<QString> &appliedBefore)
{
    const AiActiveTurnSession &turn = core()._turn(scope);
    QStringList added;
    for (const QString &path : turn.streamAppliedFilePaths) {
        if (!appliedBefore.contains(path) && _confinedAgentPath(path))
            added.append(path);
    }
    added.sort();
    AiAssistantToolsSend &files = m_controller.toolsSend();
    for (const QString &path : added)
        files._recordConversationEditedFile(scope.chatId, path);
    if (added.isEmpty() || !_cloudProjectIdOfTurn(scope))
        return;
    spawn(_pullCloudEditIntoWorkspace(scope, added, false), QStringLiteral("ControllerAiAssistant._pullCloudEditIntoWorkspace"));
}

QCoro::Task<void> AiAssistantCursorStream::_flushEditedCloudPaths(TurnScope scope)
{
    if (!_cloudProjectIdOfTurn(scope))
        co_return;
    QStringList applied = core()._turn(scope).streamAppliedFilePaths.values();
    applied.sort();
    QCoro::Task<void> pull = _pullCloudEditIntoWorkspace(scope, applied, true);
    co_await std::move(pull);
}

QCoro::Task<void> AiAssistantCursorStream::_pullCloudEditIntoWorkspace(TurnScope scope, QStringList paths, bool flush)
{
    AiAssistantToolsSend &files = m_controller.toolsSend();
    QStringList targets;
    for (const QString &path : paths) {
        const std::optional<QString> relative = _confinedAgentPath(path);
        if (relative && !targets.contains(*relative))
            targets.append(*relative);
    }
    if (flush) {
        QStringList deferred = files._cloudPullPaths.values();
        deferred.sort();
        for (const QString &path : deferred) {
            if (!targets.contains(path))
                targets.append(path);
        }
        files._cloudPullPaths.clear();
    } else if (core()._turn(scope).isStreaming) {
        const QString active = CloudWorkspaceHelper::toProjectRelativePath(
            m_controller.environment().ide().activeFilePath().value_or(QString()));
        const qint64 now = Clock::instance().nowMs();
        const bool mayPullActive =
            !files._lastCloudPullAt || now - *files._lastCloudPullAt >= kActiveFilePullIntervalMs;
        QStringList pullNow;
        for (const QString &path : targets) {
            if (path == active && mayPullActive)
                pullNow.append(path);
            else
                files._cloudPullPaths.insert(path);
        }
        targets = pullNow;
        if (!targets.isEmpty())
            files._lastCloudPullAt = now;
    }
    const std::optional<QString> projectId = _cloudProjectIdOfTurn(scope);
    if (targets.isEmpty() || !projectId)
        co_return;

    QCoro::Task<void> pull = CloudWorkspaceFileCache::pullPathsFromGateway(targets, *projectId);
    co_await std::move(pull);
    for (const QString &path : targets) {
        // A file the pull could not read keeps waiting: forgotten, the
        // agent's edit would never reach the caches and a later editor
        // save could write over it. The next flushed pull or file open
        // tries it again.
        if (!CloudWorkspaceFileCache::content(path) && !CloudWorkspaceFileCache::bytes(path))
            files._cloudPullPaths.insert(path);
    }
    // The project may have changed while the files were read.
    if (_cloudProjectIdOfTurn(scope) != projectId)
        co_return;
    for (const QString &path : targets) {
        // A binary file stays in the cache; the overlay holds texts only.
        if (const std::optional<QString> content = CloudWorkspaceFileCache::content(path))
            files._fileContentOverlay.insert(path, *content);
    }
    m_controller.toolsCore()._invalidateContextCaches();
    core().editorSurface.notifyListeners();
    core()._notifyUi();
}

} // namespace orvane
