/*
 * Brings the project back in line once an agent turn has ended: it cleans the folder, repairs its
 * layout, reloads the file models, undoes writes the mode does not permit and pulls the remaining
 * edits. The steps share the chat's edited-file list and the turn's last touches; cleaning and
 * undoing shrink these records, and the final pull works from what is left, so it must come last.
 * Failures of the refresh and the reload are logged and do not stop the later steps.
 */
#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/composer/orvane_cursor_skill_sync_helper.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_edited_files.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/runner/ai_assistant_turn_files.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_type.h"
#include "app/project/project_legacy_layout_cleanup_helper.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/workspace/cursor_agent_service.h"

namespace orvane {
namespace {

// Keeps the first position of a path. Blank ones are skipped, but others are stored untrimmed and
// compared exactly.
void turnSyncAppendOnce(QStringList &into, const QString &path)
{
    if (!path.trimmed().isEmpty() && !into.contains(path))
        into.append(path);
}

// Lower case with forward slashes, as removed paths are compared.
QString turnSyncPathKey(QString path)
{
    // Both sides of a comparison have to pass through here: "Lib\Old" and "lib/old" then meet as
    // "lib/old".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.toLower();
}

} // namespace

// The owner is asked after each wait that has further work behind it; the last one has none.
QCoro::Task<void> AiAssistantCursorStream::_syncWorkspaceAfterCursorTurn(TurnScope scope)
{
    const AiRunnerOwner owner = _owner();
    // Only the refresh and the reload depend on which project is open. The undo and the pull work
    // from the turn's scope and run either way.
    if (_turnProjectIsOpen(scope)) {
        QCoro::Task<void> refreshed = _refreshWorkspaceAfterCursorTurn(scope, _turnWorkspaceRoot(scope));
        co_await std::move(refreshed);
        if (owner.gone())
            co_return;
        QCoro::Task<void> reloaded =
            _reloadFileModelsAfterCursorTurn(QStringLiteral("_startCursorAgentStream reloadDisk"));
        co_await std::move(reloaded);
        if (owner.gone())
            co_return;
    }
    // Comes before the pull, because a successful undo clears the records the pull reads;
    // otherwise the undone files would be fetched again.
    QCoro::Task<QStringList> revert = _revertAskModeUnauthorizedWrites(scope);
    const QStringList reverted = co_await std::move(revert);
    if (owner.gone())
        co_return;
    if (!reverted.isEmpty()) {
        const qsizetype count = reverted.size();
        log(QStringLiteral("Ask mode blocked ") + QString::number(count) + QStringLiteral(" file change")
            + (count == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.'));
    }
    QCoro::Task<void> pulled = _noteCursorTurnPathsForCloudSync(scope);
    co_await std::move(pulled);
}

bool AiAssistantCursorStream::_turnProjectIsOpen(const TurnScope &scope) const
{
    // Another project open by now keeps its folder and its files as they are.
    const QString turnProject = core()._turn(scope).record().projectId.value_or(QString());
    // With no project open there is nothing to disturb, so an empty id counts as a match. A turn
    // of "p1" gives false while "p2" is open.
    const QString openProject = m_environment.openProjectId().value_or(QString());
    return openProject.isEmpty() || openProject == turnProject;
}

QString AiAssistantCursorStream::_turnWorkspaceRoot(const TurnScope &scope) const
{
    const TurnSession &turn = core()._turn(scope);
    // The root recorded on the turn wins. value_or evaluates its argument first, so
    // _projectRootForTurn is called even when its result is not used.
    return turn.record().projectRoot.value_or(
        m_toolsCore._projectRootForTurn(scope.chatId, turn.record().projectId.value_or(QString())));
}

// Swallows the failure after logging it under the caller's label, so callers can await this
// without a try block. After the wait it uses only locals and a static function.
QCoro::Task<void> AiAssistantCursorStream::_reloadFileModelsAfterCursorTurn(QString failureLabel)
{
    std::optional<QString> failure;
    try {
        QCoro::Task<void> reload = m_controller.reloadDiskFileModels();
        co_await std::move(reload);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // The reply does not wait on a listing that could not be read.
    if (failure)
        AiAssistantCore::logFailure(failureLabel, *failure);
}

// Scrubbing and relocating come before refreshWorkspaceUi, so that the view is refreshed on the
// final tree. An exception in one step skips the rest of them.
QCoro::Task<void> AiAssistantCursorStream::_refreshWorkspaceAfterCursorTurn(TurnScope scope, QString projectRoot)
{
    const AiRunnerOwner owner = _owner();
    try {
        const QStringList removed = m_service.scrubProjectArtifacts(projectRoot);
        if (!removed.isEmpty()) {
            QStringList gone;
            for (const QString &path : removed)
                gone.append(turnSyncPathKey(path));
            // A touch of a removed file would have the end's pull bring it back.
            core()._turn(scope).forgetLastTouchesIf([&gone](const QString &path) {
                // The added slash limits the match to the removed path and what lies beneath it:
                // "lib/old" covers "lib/old/a.dart" but not "lib/older.dart".
                const QString key = turnSyncPathKey(path);
                for (const QString &removedPath : gone) {
                    if (key == removedPath || key.startsWith(removedPath + QLatin1Char('/')))
                        return true;
                }
                // A leaked skill path is forgotten even if this scrub did not list it.
                return OrvaneCursorSkillSyncHelper::isOrvaneLeakPath(path);
            });
            log(QStringLiteral("ControllerAiAssistant: scrubbed Orvane skill leaks: ")
                + removed.join(QStringLiteral(", ")));
        }
        QCoro::Task<void> relocated = _relocateMistakenLibLayoutAfterCursorTurn(projectRoot);
        co_await std::move(relocated);
        if (owner.gone())
            co_return;
        QCoro::Task<void> shown = m_service.refreshWorkspaceUi(projectRoot);
        co_await std::move(shown);
    } catch (...) {
        if (!owner.gone())
            AiAssistantCore::logFailure(QStringLiteral("_refreshWorkspaceAfterCursorTurn"),
                                        errorText(std::current_exception()));
    }
}

QCoro::Task<void> AiAssistantCursorStream::_relocateMistakenLibLayoutAfterCursorTurn(QString projectRoot)
{
    // Only the app stack's layout has these mistakes; a web project's
    // folders are its own. A cloud root is no folder of this machine.
    const QString typeId = core()._selectedProjectTypeId().value_or(QString()).trimmed();
    const ProjectType &type = ProjectType::fromId(typeId);
    // An id that names no type reads as an app, but is not known to be one.
    if (typeId.isEmpty() || type.id != typeId || !type.isFlutter || projectRoot.trimmed().isEmpty()
        || CloudWorkspaceHelper::isVirtualRoot(projectRoot))
        co_return;
    const AiRunnerOwner owner = _owner();
    QCoro::Task<QStringList> repairing = ProjectLegacyLayoutCleanupHelper::removeLegacyLayoutMistakes(projectRoot);
    // The repair returns the paths it touched; an empty list means nothing moved, and no notice
    // goes out.
    const QStringList touched = co_await std::move(repairing);
    if (owner.gone() || touched.isEmpty())
        co_return;
    try {
        if (!m_environment.openProjectId().value_or(QString()).isEmpty())
            m_environment.noteProjectLocalEdits();
    } catch (...) {
        // The moves are on disk already; version history finds them later.
    }
    // Guarded apart from the version history notice above, so a failure there does not keep the
    // explorer from hearing of the moves.
    try {
        m_environment.ide().notifyProjectTreeChanged(touched);
    } catch (...) {
        // The explorer shows them on its next look at the disk.
    }
    log(QStringLiteral("ControllerAiAssistant: relocated mistaken lib/ layout: ") + touched.join(QStringLiteral(", ")));
}

// Gathers candidate paths from three records, the chat's edited files, the applied stream paths
// and the last touches, since one record may name a file another lacks. Returns the paths really
// undone, or an empty list when the mode permits writes.
QCoro::Task<QStringList> AiAssistantCursorStream::_revertAskModeUnauthorizedWrites(TurnScope scope)
{
    const TurnSession &turn = core()._turn(scope);
    const AiCursorModeContract contract = AiCursorModeContract::forEffectiveMode(
        turn.record().effectiveAgentModeForTurn.value_or(m_toolsCore._turnAgentMode));
    if (!contract.revertsProjectWrites)
        co_return QStringList{};
    QStringList named = m_controller.editedFilePathsForChat(scope.chatId);
    QStringList applied = turn.record().streamAppliedFilePaths.values();
    // Sorted so that the order of the undo does not depend on how the container yields its values.
    applied.sort();
    named += applied;
    for (const AiContextLastTouch &touch : turn.lastTouches())
        named.append(touch.path);
    // A file named by several records is undone once.
    QStringList paths;
    for (const QString &path : named) {
        if (path.trimmed().isEmpty() || paths.contains(path))
            continue;
        // A path out of the project is never written to, not even to undo.
        if (AiAssistantTurnFiles::confinedAgentPath(path))
            paths.append(path);
    }
    if (paths.isEmpty())
        co_return QStringList{};

    const AiRunnerOwner owner = _owner();
    QCoro::Task<QStringList> revert = m_projectFiles._revertStreamingFilePaths(scope, paths);
    const QStringList reverted = co_await std::move(revert);
    // When nothing was undone the records stay as they are, so the cloud step still sees these
    // paths.
    if (owner.gone() || reverted.isEmpty())
        co_return reverted;
    m_editedFiles._clearConversationEditedFiles(scope.chatId);
    // Looked up again after the wait, this time to be changed.
    TurnSession &after = core()._turn(scope);
    after.forgetAppliedFilePaths();
    after.forgetLastTouches();
    QCoro::Task<void> reloaded =
        _reloadFileModelsAfterCursorTurn(QStringLiteral("_revertAskModeUnauthorizedWrites reload"));
    co_await std::move(reloaded);
    // Only a local is returned after the reload, so the owner check falls to the caller.
    co_return reverted;
}

// Merges the edited files with the last touches and waits for the pull, unlike the one started by
// a tool event, which is spawned and left to run.
QCoro::Task<void> AiAssistantCursorStream::_noteCursorTurnPathsForCloudSync(TurnScope scope)
{
    QStringList paths;
    for (const QString &path : m_controller.editedFilePathsForChat(scope.chatId))
        turnSyncAppendOnce(paths, path);
    for (const AiContextLastTouch &touch : core()._turn(scope).lastTouches())
        turnSyncAppendOnce(paths, touch.path);
    // The earlier cleaning drops leaked paths from the touches only, and not at all when another
    // project is open, so the merged list is filtered once more.
    paths.removeIf([](const QString &path) { return OrvaneCursorSkillSyncHelper::isOrvaneLeakPath(path); });
    if (paths.isEmpty())
        co_return;
    try {
        m_environment.noteProjectLocalEdits();
    } catch (...) {
        // Version history being unreachable does not hold the files back.
    }
    QCoro::Task<void> pull = m_files->pullCloudEditIntoWorkspace(scope, paths, true);
    co_await std::move(pull);
}

} // namespace orvane
