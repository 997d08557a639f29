/*
 * Holds the project's files in two layers, the records in `_files` and an overlay of the agent's
 * texts keyed by path, and reads prefer the overlay. Agent writes and undos go through a check of
 * the path's text and then a check of where it resolves on disk, before anything is touched.
 * Changes to the layers drop the context caches, so later prompts see the new state. Disk reloads
 * run as coroutines: each remembers the generation it began under and drops its result when the
 * project has been bound afresh meanwhile. Cloud edits that can't be pulled yet wait in an ordered
 * list that is taken, and put back when a pull fails.
 */
#include "app/ai/controller/ai_assistant_project_files.h"

#include "app/ai/composer/ai_app_lifecycle_turn_helper.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_skills.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_turn_files.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/platform/project_new_file_types_helper.h"
#include "app/project/project_disk_read_cache.h"
#include "app/project/project_workspace_helper.h"

#include <QFileInfo>
#include <QSet>

#include <QPointer>

namespace orvane {
namespace {

// The project's local folder when the disk holds the truth, else none.
std::optional<QString> localProjectRootOf(const AiIdePort &ide)
{
    if (!ide.localDiskIsSourceOfTruth())
        return std::nullopt;
    const QString root = ide.projectRoot().value_or(QString()).trimmed();
    if (root.isEmpty())
        return std::nullopt;
    return root;
}

// Where the agent's write or delete of the path would land inside the
// root; none when it would leave it (through "..", or a link leading out)
// or when a delete would hit a folder.
std::optional<QString> confinedAgentTarget(const QString &root, const QString &path, bool deleting)
{
    // The root and the relative path are resolved together here, so the checks below look at the
    // real target and not at the text the agent gave.
    const std::optional<QString> target = ProjectWorkspaceHelper::localPath(root, path, deleting);
    if (!target)
        return std::nullopt;
    const QFileInfo info(*target);
    // A real folder is refused for a write as well as for a delete. isDir() follows links and is
    // true for a link to a folder, hence the second test, which lets the link itself through.
    if (info.isDir() && !info.isSymLink())
        return std::nullopt;
    return target;
}

void logRefusedAgentPath(const QString &operation, const QString &path)
{
    AiAssistantCore::logFailure(operation, QStringLiteral("refused path outside the project: ") + path);
}

} // namespace

// ---- Lookups -----------------------------------------------------------------------------

AiAssistantProjectFiles::AiAssistantProjectFiles(ControllerAiAssistant &controller, AiAssistantCore &core,
                                                 AiAssistantChat &chat, const AiAssistantTranscript &transcript,
                                                 AiAssistantToolsCore &toolsCore,
                                                 const AiAssistantEnvironment &environment, AiAssistantSkills &skills)
    : m_controller(controller), m_core(core), m_chat(chat), m_transcript(transcript), m_toolsCore(toolsCore),
      m_environment(environment), m_skills(skills)
{
}

// Walks the records, so an overlay entry without a record adds nothing: with records a and b and
// overlay texts for b and c, the result is a as recorded and b with its overlay text. The records
// themselves stay unchanged, since each replaced one is a copy.
QList<FileModel> AiAssistantProjectFiles::effectiveFileModels() const
{
    if (_fileContentOverlay.isEmpty())
        return _files;
    const QDateTime now = Clock::instance().now();
    QList<FileModel> result;
    result.reserve(_files.size());
    for (const FileModel &file : _files) {
        const auto overlay = _fileContentOverlay.constFind(file.path);
        if (overlay == _fileContentOverlay.cend()) {
            result.append(file);
            continue;
        }
        FileModel copy = file;
        copy.content = *overlay;
        copy.updatedAt = now;
        result.append(copy);
    }
    return result;
}

// An unknown path and an empty file both give an empty string; a caller that must tell them apart
// asks hasSessionContentForPath.
QString AiAssistantProjectFiles::contentForPath(const QString &path) const
{
    const auto overlay = _fileContentOverlay.constFind(path);
    if (overlay != _fileContentOverlay.cend())
        return *overlay;
    const std::optional<FileModel> file = _findFileByPath(path);
    return file ? file->content : QString();
}

// A path the current turn has applied counts even when neither the overlay nor a record holds it,
// so true does not promise that contentForPath returns text.
bool AiAssistantProjectFiles::hasSessionContentForPath(const QString &path) const
{
    return _fileContentOverlay.contains(path)
        || m_core._turn(TurnScope::unbound()).record().streamAppliedFilePaths.contains(path)
        || _findFileByPath(path).has_value();
}

// Compares the path exactly, with no normalizing, and returns a copy of the first match; changing
// the result does not change `_files`.
std::optional<FileModel> AiAssistantProjectFiles::_findFileByPath(const QString &path) const
{
    for (const FileModel &file : _files) {
        if (file.path == path)
            return file;
    }
    return std::nullopt;
}

QStringList AiAssistantProjectFiles::_projectFilePathsSync() const
{
    QStringList recordPaths;
    for (const FileModel &file : _files)
        recordPaths.append(file.path);
    const AiIdePort &ide = m_environment.ide();
    const QString root = ide.projectRoot().value_or(QString()).trimmed();
    if (root.isEmpty())
        return recordPaths;
    QStringList listed = ProjectDiskReadCache::cachedDiskPaths(ide.diskRevision(), root);
    // An empty cached listing is treated like no listing, so the records still answer before the
    // disk has been read.
    if (listed.isEmpty())
        return recordPaths;
    // The disk's order is kept and records it lacks follow: a listing of a, b and records b, c
    // give a, b, c. Adding to the set as well keeps a path recorded twice from being listed twice.
    QSet<QString> seen(listed.cbegin(), listed.cend());
    for (const QString &path : recordPaths) {
        if (!seen.contains(path)) {
            seen.insert(path);
            listed.append(path);
        }
    }
    return listed;
}

QCoro::Task<QStringList> AiAssistantProjectFiles::_projectFilePaths()
{
    const AiIdePort &ide = m_environment.ide();
    const QString root = ide.projectRoot().value_or(QString()).trimmed();
    // Unlike the synchronous variant, a non-empty disk listing is returned as it is, without the
    // records merged in; they serve only when there is no root or the listing is empty.
    if (!root.isEmpty()) {
        QCoro::Task<QStringList> listing = ProjectDiskReadCache::diskPaths(ide.diskRevision(), root);
        QStringList listed = co_await std::move(listing);
        if (!listed.isEmpty())
            co_return listed;
    }
    QStringList paths;
    for (const FileModel &file : effectiveFileModels())
        paths.append(file.path);
    co_return paths;
}

QList<ParsedAiFile> AiAssistantProjectFiles::_streamAppliedFilesForCloudFlush(const TurnScope &scope) const
{
    // The set keeps no order of its own; sorted, the writes are the same
    // from one run to the next.
    QStringList applied = m_core._turn(scope).record().streamAppliedFilePaths.values();
    applied.sort();
    QList<ParsedAiFile> files;
    // The text comes from the record and not from the overlay, and an applied path that has no
    // record is left out.
    for (const QString &path : applied) {
        if (const std::optional<FileModel> file = _findFileByPath(path))
            files.append({path, file->language, file->content});
    }
    return files;
}

// ---- Writes of the agent ---------------------------------------------------------------------

std::optional<QString> AiAssistantProjectFiles::_agentWritablePath(const QString &operation, const QString &path)
{
    const QString normalized = ProjectDiskSyncHelper::normalizePath(path.trimmed());
    bool plain = !normalized.isEmpty() && !normalized.startsWith(QLatin1String("@external:"))
                 && PathConfinement::isPlainRelative(normalized);
    if (plain) {
        // Whole segments are compared, so `src/../x` is caught here while a name such as
        // `notes..txt` is not.
        for (const QString &segment : normalized.split(QLatin1Char('/'))) {
            if (segment == QLatin1String(".."))
                plain = false;
        }
    }
    if (!plain) {
        logRefusedAgentPath(operation, path);
        return std::nullopt;
    }
    return normalized;
}

// Takes the file by value, because the coroutine may still need it after the caller's own copy is
// gone. Without a local root, or for a path that is not editable text, it ends without a log line;
// a refused path logs one.
QCoro::Task<void> AiAssistantProjectFiles::_persistParsedFileToDisk(ParsedAiFile file)
{
    AiIdePort &ide = m_environment.ide();
    const std::optional<QString> root = localProjectRootOf(ide);
    if (!root || !ProjectNewFileTypesHelper::isEditableTextPath(file.path))
        co_return;
    const QString operation = QStringLiteral("_persistParsedFileToDisk");
    const std::optional<QString> path = _agentWritablePath(operation, file.path);
    if (!path)
        co_return;
    // _agentWritablePath judged only the spelling of the path. This second check resolves it under
    // the root, which is what catches a plain-looking path that leads out through a link.
    if (!confinedAgentTarget(*root, *path, false)) {
        logRefusedAgentPath(operation, file.path);
        co_return;
    }
    try {
        m_environment.noteProjectLocalEdits();
    } catch (...) {
        // Version history being unreachable does not stop the write.
    }
    // Suppressing has to come before the write and the notice after the awaited write has ended;
    // swapped, the watch could react to the assistant's own write.
    ide.suppressDiskWatchForPath(*path);
    QCoro::Task<bool> write =
        ProjectWorkspaceHelper::writeTextFileUnlessDestructive(file.content, *root, *path, true);
    co_await std::move(write);
    ide.notifyLocalDiskWrite(*path);
}

// For each path it finds the text from before the turn, undoes the change in memory and then on
// disk. A path with a non-empty baseline is restored, another is deleted. Paths the turn did not
// touch, refused paths and failed disk undos are missing from the result, so the caller can
// compare it with what it asked for.
QCoro::Task<QStringList> AiAssistantProjectFiles::_revertStreamingFilePaths(TurnScope scope, QStringList paths)
{
    const QString operation = QStringLiteral("_revertStreamingFilePaths");
    AiIdePort &ide = m_environment.ide();
    const QString root = ide.projectRoot().value_or(QString()).trimmed();
    const bool diskIsTruth = ide.localDiskIsSourceOfTruth();
    QMap<QString, QString> userBaselines;
    if (const std::optional<QString> userMessageId = m_core._turn(scope).record().pendingTurnUserMessageId) {
        for (const MessageModel &message : m_transcript._messages) {
            if (message.uid == *userMessageId)
                userBaselines = message.fileBaselines;
        }
    }
    // Taken once before the loop, which removes baselines from the session as it goes; the lookups
    // for later paths must not depend on those removals.
    const QMap<QString, QString> aiBaselines = ide.aiDiffBaselinesSnapshot();

    QStringList reverted;
    for (const QString &p : paths) {
        const QString n = ProjectDiskSyncHelper::normalizePath(p);
        // Looked up anew for each path, since the previous round may have suspended in a disk
        // write; no reference to the session is carried across a co_await.
        TurnSession &turn = m_core._turn(scope);
        // Both the given and the normalized spelling are tried, as either may have been recorded.
        const bool touched = turn.record().streamAppliedFilePaths.contains(p)
            || turn.record().streamAppliedFilePaths.contains(n) || aiBaselines.contains(p) || aiBaselines.contains(n);
        if (!touched)
            continue;
        std::optional<QString> baseline;
        // The order is the priority: the turn's own baselines, then those of the user message that
        // began it, then the diff baselines. The first source that contains the key wins even if
        // its text is empty, so an empty stream baseline hides a non-empty one in the message.
        const QList<std::pair<const QMap<QString, QString> *, QString>> lookups{
            {&turn.streamBaselines(), p}, {&turn.streamBaselines(), n}, {&userBaselines, p},
            {&userBaselines, n},           {&aiBaselines, n},               {&aiBaselines, p}};
        for (const auto &[source, key] : lookups) {
            if (source->contains(key)) {
                baseline = source->value(key);
                break;
            }
        }
        // A missing baseline and an empty one are handled alike: the path is deleted, not written
        // back as an empty file.
        const bool restores = baseline && !baseline->isEmpty();
        const bool onDisk = !root.isEmpty() && diskIsTruth && ProjectNewFileTypesHelper::isEditableTextPath(p);

        // A path the agent must not touch changes nothing, in memory either.
        const std::optional<QString> diskPath = _agentWritablePath(operation, p);
        if (!diskPath)
            continue;
        // Must run before the in-memory undo below, or a refused path would be changed in memory
        // and left as it was on disk. The last argument says whether the disk step will be a
        // delete.
        if (onDisk && !confinedAgentTarget(root, *diskPath, !restores)) {
            logRefusedAgentPath(operation, p);
            continue;
        }

        // The session notifies its own listeners when it held either.
        ide.removeAiDiffBaselineAndReviewPair(n);
        turn.forgetAppliedFilePath(p);
        turn.forgetAppliedFilePath(n);
        if (restores)
            _restoreInMemoryFileToBaseline(*baseline, p);
        else
            deleteFileLocal(p);

        // Covers a project whose truth is not the local disk, a missing root and a path that is
        // not editable text; the in-memory undo is then the whole undo and counts as done.
        if (!onDisk) {
            reverted.append(p);
            continue;
        }
        ide.suppressDiskWatchForPath(*diskPath);
        bool done = false;
        if (restores) {
            QCoro::Task<bool> write =
                ProjectWorkspaceHelper::writeTextFileUnlessDestructive(*baseline, root, *diskPath, true);
            done = co_await std::move(write);
        } else {
            QCoro::Task<bool> remove = ProjectWorkspaceHelper::deletePath(root, *diskPath);
            done = co_await std::move(remove);
        }
        ide.notifyLocalDiskWrite(*diskPath);
        // Only an undo that reached the disk is reported as one.
        if (done)
            reverted.append(p);
    }

    // The session is looked up again after the awaits, and caches and UI are refreshed once for
    // the whole batch.
    if (!reverted.isEmpty()) {
        m_core._turn(scope).invalidateStreamBaselinesCache();
        m_toolsCore._invalidateContextCaches();
        m_core._notifyUi();
        log(QStringLiteral("ControllerAiAssistant: reverted unsafe edit write(s): ") + reverted.join(QStringLiteral(", ")));
    }
    co_return reverted;
}

// Without a record for the path only the overlay entry goes; no record is created. It does not
// notify the UI, which is left to the caller.
void AiAssistantProjectFiles::_restoreInMemoryFileToBaseline(const QString &baseline, const QString &path)
{
    if (const std::optional<FileModel> first = _findFileByPath(path)) {
        const QDateTime now = Clock::instance().now();
        QList<FileModel> next;
        next.reserve(_files.size());
        for (const FileModel &file : _files) {
            if (file.path != path) {
                next.append(file);
                continue;
            }
            FileModel restored = *first;
            restored.content = baseline;
            restored.updatedAt = now;
            next.append(restored);
        }
        _files = next;
    }
    _fileContentOverlay.remove(path);
    m_toolsCore._invalidateContextCaches();
}

// Changes memory only, the file on disk stays. Dropping the overlay entry matters as much as
// dropping the record, because contentForPath would otherwise still return the deleted text.
void AiAssistantProjectFiles::deleteFileLocal(const QString &path)
{
    if (path.isEmpty())
        return;
    _fileContentOverlay.remove(path);
    QList<FileModel> next;
    for (const FileModel &file : _files) {
        if (file.path != path)
            next.append(file);
    }
    if (next.size() != _files.size())
        _files = next;
    m_toolsCore._invalidateContextCaches();
    m_core._notifyUi();
}

// ---- Cloud edits and the back-fill ------------------------------------------------------------

QCoro::Task<void> AiAssistantProjectFiles::pullChangedCloudPath(QString path)
{
    const QString relative = CloudWorkspaceHelper::toProjectRelativePath(path);
    // removeAll both tests and claims the path. As it is gone from the list before the pull is
    // awaited, a second open of the same file during the pull does not start another.
    if (relative.isEmpty() || _pendingCloudPullPaths.removeAll(relative) == 0)
        co_return;
    QCoro::Task<void> pull = m_controller.turnRunner().units().files.pullCloudEditIntoWorkspace(
        TurnScope::unbound(), QStringList{relative}, true);
    co_await std::move(pull);
}

// ---- Cloud edits still to pull ----------------------------------------------------------------

void AiAssistantProjectFiles::addPendingCloudPulls(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (!_pendingCloudPullPaths.contains(path))
            _pendingCloudPullPaths.append(path);
    }
}

// The caller now holds the only list of these paths and has to return them through
// requeueCloudPulls if its pull fails, or they are forgotten.
QStringList AiAssistantProjectFiles::takePendingCloudPulls()
{
    QStringList taken = _pendingCloudPullPaths;
    _pendingCloudPullPaths.clear();
    return taken;
}

void AiAssistantProjectFiles::requeueCloudPulls(const QStringList &paths)
{
    // If a, b were taken and failed while b, c were queued, the new list is a, b, c: the failed
    // ones lead and b is not doubled.
    QStringList next = paths;
    for (const QString &path : std::as_const(_pendingCloudPullPaths)) {
        if (!next.contains(path))
            next.append(path);
    }
    _pendingCloudPullPaths = next;
}

bool AiAssistantProjectFiles::claimActiveFileCloudPull(qint64 nowMs, qint64 intervalMs)
{
    // With an interval of 5000 and a last claim at 10000, a call at 14999 is refused and one at
    // 15000 passes. A refusal leaves the stored time alone, so frequent calls can't push the next
    // pull away; the first call passes.
    if (_lastActiveFileCloudPullAt && nowMs - *_lastActiveFileCloudPullAt < intervalMs)
        return false;
    _lastActiveFileCloudPullAt = nowMs;
    return true;
}

QCoro::Task<void> AiAssistantProjectFiles::_maybeBackfillArtifactsFromHistory()
{
    const AiAssistantChat &chat = m_chat;
    const std::optional<QString> selected = chat.selectedChatId();
    if (!selected || selected->isEmpty() || _artifactBackfillChatIds.contains(*selected))
        co_return;
    // This and the next check return before the chat is marked, so a draft that gets messages, or
    // a project opened later, can still be back-filled by a later call.
    if (chat._draftChatIds.contains(*selected) && m_transcript._messages.isEmpty())
        co_return;
    if (!m_environment.openProjectId() || m_core._messagesPath().isEmpty())
        co_return;
    // Marked before the reload starts, so repeated calls for the same chat don't start a second
    // one while the first runs.
    _artifactBackfillChatIds.insert(*selected);
    if (_files.isEmpty() && m_environment.ide().localDiskIsSourceOfTruth())
        spawn(reloadDiskFileModels(), QStringLiteral("ControllerAiAssistant._maybeBackfillArtifactsFromHistory"));
}

// ---- Disk file models ---------------------------------------------------------------------------

void AiAssistantProjectFiles::_resetProjectFiles()
{
    _fileContentOverlay.clear();
    _files = {};
    // This is what makes a reload still waiting for the disk drop its result; clearing the lists
    // alone would let it fill them with the earlier project's files.
    ++_fileModelsGeneration;
}

QCoro::Task<void> AiAssistantProjectFiles::reloadDiskFileModels(bool notify)
{
    const AiIdePort &ide = m_environment.ide();
    if (!ide.localDiskIsSourceOfTruth())
        co_return;
    const QString root = ide.projectRoot().value_or(QString());
    const QString projectId = m_environment.openProjectId().value_or(QString());
    if (root.isEmpty() || projectId.isEmpty())
        co_return;
    // Has to be read before the co_await below. Comparing root and project id alone would miss a
    // switch away and back, which ends with equal values but a higher generation.
    const qint64 generation = _fileModelsGeneration;
    QCoro::Task<QList<FileModel>> reading = ProjectDiskReadCache::textFilesAsync(ide.diskRevision(), projectId, root);
    const QList<FileModel> files = co_await std::move(reading);
    // The listing belongs to the project it was read for: after a switch (or
    // a switch and back) the files now shown are not replaced by it.
    if (generation != _fileModelsGeneration || m_environment.openProjectId() != projectId
        || ide.projectRoot().value_or(QString()) != root || !ide.localDiskIsSourceOfTruth())
        co_return;
    // An unchanged catalog ends here, which spares the cache drop, the skill refresh and the UI
    // notice.
    if (AiFileCatalogEqualityHelper::sameCatalog(files, _files))
        co_return;
    _files = files;
    // An overlay entry goes once the disk holds exactly its text. One that differs, or whose file
    // is not on disk, stays and keeps its priority over the record.
    for (auto it = _fileContentOverlay.begin(); it != _fileContentOverlay.end();) {
        const std::optional<FileModel> onDisk = _findFileByPath(it.key());
        if (onDisk && onDisk->content == it.value())
            it = _fileContentOverlay.erase(it);
        else
            ++it;
    }
    m_toolsCore._invalidateContextCaches();
    m_skills.refreshEffectiveSkill(false);
    if (notify)
        m_core._notifyUi();
}

void AiAssistantProjectFiles::_loadFiles()
{
    spawn(_loadFilesAsync(), QStringLiteral("ControllerAiAssistant._loadFiles"));
}

QCoro::Task<void> AiAssistantProjectFiles::_loadFilesAsync()
{
    const qint64 generation = _fileModelsGeneration;
    // The controller (and these tools with it) can go before the next turn
    // of the loop, when the program or a test resets its controllers.
    const QPointer<ControllerAiAssistant> alive(&m_controller);
    // Lets the caller's current turn of the event loop finish first. From here on members may be
    // read only after `alive` has been checked, as this object can be gone; the two locals live in
    // the coroutine's own frame.
    co_await Clock::delay(0);
    if (!alive)
        co_return;
    // The reload is told not to notify, because the UI is told once below, after the loading flag
    // is down.
    QCoro::Task<void> reload = reloadDiskFileModels(false);
    co_await std::move(reload);
    if (!alive)
        co_return;
    // A later binding started its own load, which clears the flag itself.
    if (generation != _fileModelsGeneration)
        co_return;
    // Reached also when the reload returned early, for instance without a root, so the loading
    // state does not hang on a project that has no local files.
    m_chat._isLoadingProjectFiles = false;
    const AiAssistantTranscript &transcript = m_transcript;
    if (!transcript._transcriptRestoring && !transcript._restoringTranscriptChatId && !transcript._transcriptHydrating)
        m_core._notifyUi();
}

} // namespace orvane
