#include "app/ai/runner/ai_assistant_turn_files.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_edited_files.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_surface_notifier.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/core/errors.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

namespace orvane {
namespace {

// The editor's file is pulled at once, but not more than once a second.
constexpr qint64 kActiveFilePullIntervalMs = 1000;

} // namespace

AiAssistantTurnFiles::AiAssistantTurnFiles(AiAssistantCore &core, AiAssistantProjectFiles &files,
                                           AiAssistantEditedFiles &editedFiles, AiAssistantToolsCore &toolsCore, const AiAssistantEnvironment &environment,
                                           AiAssistantStreamDisplay &streamDisplay, AiTurnFileBaselines &baselines)
    : m_core(core), m_files(files), m_editedFiles(editedFiles), m_toolsCore(toolsCore), m_environment(environment),
      m_streamDisplay(streamDisplay), m_baselines(baselines)
{
}

AiRunnerOwner AiAssistantTurnFiles::_owner() const { return {m_alive, m_core.aliveFlag()}; }

// An absolute path that making it relative would quietly turn into a
// project file ("/etc/passwd") is refused as well as "../x".
std::optional<QString> AiAssistantTurnFiles::confinedAgentPath(const QString &path)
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

std::optional<QString> AiAssistantTurnFiles::cloudProjectIdOfTurn(const TurnScope &scope) const
{
    const AiActiveTurnSession &turn = m_core._turn(scope).record();
    const QString root =
        turn.projectRoot.value_or(m_environment.ide().projectRoot().value_or(QString())).trimmed();
    if (CloudWorkspaceHelper::isVirtualRoot(root))
        return CloudWorkspaceHelper::projectIdFromRoot(root);
    // A turn without a root of its own runs in its project's cloud root.
    if (root.isEmpty() && !turn.projectId.value_or(QString()).isEmpty())
        return turn.projectId;
    return std::nullopt;
}

void AiAssistantTurnFiles::noteAppliedEdits(const TurnScope &scope, const QSet<QString> &appliedBefore)
{
    const AiActiveTurnSession &turn = m_core._turn(scope).record();
    QStringList added;
    for (const QString &path : turn.streamAppliedFilePaths) {
        if (!appliedBefore.contains(path) && confinedAgentPath(path))
            added.append(path);
    }
    added.sort();
    AiAssistantEditedFiles &edited = m_editedFiles;
    for (const QString &path : added)
        edited._recordConversationEditedFile(scope.chatId, path);
    if (added.isEmpty() || !cloudProjectIdOfTurn(scope))
        return;
    spawn(pullCloudEditIntoWorkspace(scope, added, false),
          QStringLiteral("ControllerAiAssistant._pullCloudEditIntoWorkspace"));
}

QCoro::Task<void> AiAssistantTurnFiles::pullCloudEditIntoWorkspace(TurnScope scope, QStringList paths, bool flush)
{
    const std::optional<QString> projectId = cloudProjectIdOfTurn(scope);
    if (!projectId || projectId->trimmed().isEmpty())
        co_return;
    QStringList fresh;
    for (const QString &path : paths) {
        const std::optional<QString> relative = confinedAgentPath(path);
        if (relative && !fresh.contains(*relative))
            fresh.append(*relative);
    }
    if (fresh.isEmpty())
        co_return;

    AiAssistantProjectFiles &files = m_files;
    files.addPendingCloudPulls(fresh);
    const bool midTurn = !flush && m_core._turn(scope).record().isStreaming;
    QStringList targets;
    if (!midTurn) {
        targets = files.takePendingCloudPulls();
    } else {
        // Only the file in front of the user is worth a read while the
        // agent still writes; it stays pending for the turn's end.
        const QString active = CloudWorkspaceHelper::toProjectRelativePath(
            m_environment.ide().activeFilePath().value_or(QString()));
        if (active.isEmpty() || !fresh.contains(active))
            co_return;
        if (!files.claimActiveFileCloudPull(Clock::instance().nowMs(), kActiveFilePullIntervalMs))
            co_return;
        targets = {active};
    }

    std::optional<QString> failure;
    const AiRunnerOwner owner = _owner();
    try {
        QCoro::Task<void> pull = CloudWorkspaceFileCache::pullPathsFromGateway(targets, *projectId);
        co_await std::move(pull);
        if (owner.gone())
            co_return;
        _applyPulledCloudFiles(scope, *projectId, targets, midTurn);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!failure || owner.gone())
        co_return;
    AiAssistantCore::logFailure(QStringLiteral("cloud edit sync"), *failure);
    // Forgotten, the agent's edits would never reach the caches and a later
    // editor save could write over them.
    _requeueCloudPullPaths(targets);
}

void AiAssistantTurnFiles::_requeueCloudPullPaths(const QStringList &paths)
{
    m_files.requeueCloudPulls(paths);
}

void AiAssistantTurnFiles::_applyPulledCloudFiles(const TurnScope &scope, const QString &projectId,
                                                     const QStringList &pulled, bool midTurn)
{
    AiAssistantProjectFiles &files = m_files;
    QStringList unread;
    for (const QString &path : pulled) {
        if (!CloudWorkspaceFileCache::content(path) && !CloudWorkspaceFileCache::bytes(path))
            unread.append(path);
    }
    // A file the pull could not read waits for the next flushed pull or
    // file open.
    if (!unread.isEmpty())
        _requeueCloudPullPaths(unread);
    // The project may have changed while the files were read.
    if (cloudProjectIdOfTurn(scope) != projectId)
        return;

    AiIdePort &ide = m_environment.ide();
    QSet<QString> shown;
    for (const QString &open : ide.openFilePaths())
        shown.insert(ProjectDiskSyncHelper::normalizePath(open));
    if (const std::optional<QString> active = ide.activeFilePath())
        shown.insert(ProjectDiskSyncHelper::normalizePath(*active));
    bool changed = false;
    for (const QString &path : pulled) {
        // A binary file stays in the cache; the overlay and editors hold texts.
        const std::optional<QString> content = CloudWorkspaceFileCache::content(path);
        if (!content)
            continue;
        if (files.holdAgentText(path, *content))
            changed = true;
        const QString key = ProjectDiskSyncHelper::normalizePath(path);
        ide.setSyncedCleanContent(key, *content);
        // Mid-turn the edit's own notice already told the editor.
        if (!midTurn && shown.contains(key))
            ide.notifyLocalDiskWrite(key);
    }
    if (!changed)
        return;
    m_toolsCore._invalidateContextCaches();
    m_core.editorSurface.notifyListeners();
    m_core._notifyUi();
}

} // namespace orvane
