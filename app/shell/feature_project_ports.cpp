/*
 * Answers the project area's calls by forwarding them to the assistant, IDE session and debug
 * controllers. Each call looks its controller up in the app container again, so these classes hold
 * no state and no pointer that could go stale between calls. Asynchronous work is either handed
 * back as the controller's own task or awaited here, and in both cases the caller's await ends
 * only when the controller's work does. Restoring a project's tabs is the one call that adds logic
 * of its own: it combines saved tabs, stashed edits and a notice to the user.
 */
#include "app/shell/feature_project_ports.h"

#include "app/ide/session/ide_open_editor_files_persistence.h"
#include "app/ide/session/ide_open_editor_files_restore_helper.h"
#include "app/ide/session/ide_unsaved_edit_stash.h"
#include "app/ai/composer/orvane_composer_notice_helper.h"
#include "app/platform/navigation_service.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/ide/controller_debug.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/project/native_file_picker_helper.h"

namespace orvane {

void FeatureProjectAssistant::armOpenDefaultChatOnFirstEntry(const QString &projectId)
{
    appContainer().read<ControllerAiAssistant>().armOpenDefaultChatOnFirstEntry(projectId);
}

bool FeatureProjectAssistant::orvaneSkillEnabled()
{
    return appContainer().read<ControllerAiAssistant>().orvaneSkillEnabled();
}

bool FeatureProjectAssistant::hasPendingChatTurnWorkForProject(const QString &projectId)
{
    return appContainer().read<ControllerAiAssistant>().hasPendingChatTurnWorkForProject(projectId);
}

// This is a plain function, not a coroutine: it returns the controller's task as it is, so no
// extra coroutine frame sits between caller and controller. The id is taken by value and moved on,
// which leaves the task independent of the caller's string.
QCoro::Task<void> FeatureProjectAssistant::prepareForProjectSwitch(QString previousProjectId)
{
    return appContainer().read<ControllerAiAssistant>().prepareForProjectSwitch(std::move(previousProjectId));
}

void FeatureProjectAssistant::syncSkillsForProject()
{
    appContainer().read<ControllerAiAssistant>().syncSkillsForProject();
}

void FeatureProjectAssistant::loadForProject() { appContainer().read<ControllerAiAssistant>().loadForProject(); }

QCoro::Task<void> FeatureProjectAssistant::stopTurnsForMachineChange(QString projectId)
{
    return appContainer().read<ControllerAiAssistant>().stopTurnsForMachineChange(std::move(projectId));
}

void FeatureProjectEditorSession::resetEditorState() { appContainer().read<ControllerIdeSession>().resetEditorState(); }

void FeatureProjectEditorSession::enableCloudWorkspaceSource(const QString &root)
{
    appContainer().read<ControllerIdeSession>().enableCloudWorkspaceSource(root);
}

// Tabs are reopened first and stashed unsaved edits are put back second. A session without tab
// persistence skips only the first step; the stash is restored either way.
void FeatureProjectEditorSession::restoreOpenEditorFilesForProject(const QString &projectId)
{
    if (IdeOpenEditorFilesPersistence *tabs = appContainer().read<ControllerIdeSession>().tabPersistence())
        tabs->restoreOpenEditorFilesForProject(projectId);
    const QStringList kept =
        IdeUnsavedEditStash::restoreInto(appContainer().read<ControllerIdeSession>(), projectId);
    // An empty list means there is nothing to tell the user, so no snack bar appears.
    if (!kept.isEmpty())
        OrvaneComposerNoticeHelper::showSnackBar(NavigationService::currentContext(), IdeUnsavedEditStash::noticeFor(kept));
}

std::optional<QString> FeatureProjectEditorSession::projectRoot()
{
    return appContainer().read<ControllerIdeSession>().projectRoot();
}

qint64 FeatureProjectEditorSession::diskRevision() { return appContainer().read<ControllerIdeSession>().diskRevision(); }

bool FeatureProjectEditorSession::hasVisibleUnsavedEdits()
{
    return appContainer().read<ControllerIdeSession>().hasVisibleUnsavedEdits();
}

bool FeatureProjectEditorSession::hasPendingDiskSaves()
{
    return appContainer().read<ControllerIdeSession>().hasPendingDiskSaves();
}

QCoro::Task<void> FeatureProjectEditorSession::flushPendingDiskSaves()
{
    // QCoro tasks start eagerly, so the flush is already running after this line. The named local
    // keeps the task alive in this coroutine's frame until the await below has finished.
    QCoro::Task<void> flushing = appContainer().read<ControllerIdeSession>().flushPendingDiskSaves();
    co_await std::move(flushing);
}

void FeatureProjectEditorSession::absorbEditsThatMatchDisk()
{
    appContainer().read<ControllerIdeSession>().absorbEditsThatMatchDisk();
}

// A missing path list is passed on as missing, so the session can still tell it from an empty
// list. notifyProjectTreeChanged below does not keep that difference.
QCoro::Task<void> FeatureProjectEditorSession::cancelPendingDiskSavesForDiscard(std::optional<QStringList> paths)
{
    QCoro::Task<void> cancelling =
        appContainer().read<ControllerIdeSession>().cancelPendingDiskSavesForDiscard(std::move(paths));
    co_await std::move(cancelling);
}

void FeatureProjectEditorSession::discardUnsavedEditsAndRefreshFromDisk()
{
    appContainer().read<ControllerIdeSession>().discardUnsavedEditsAndRefreshFromDisk();
}

void FeatureProjectEditorSession::reloadPathsFromDisk(const QStringList &paths)
{
    appContainer().read<ControllerIdeSession>().reloadPathsFromDisk(paths);
}

void FeatureProjectEditorSession::notifyProjectTreeChanged(const std::optional<QStringList> &paths)
{
    // No list and an empty list both reach the session as an empty list.
    appContainer().read<ControllerIdeSession>().notifyProjectTreeChanged(paths.value_or(QStringList()));
}

void FeatureProjectEditorSession::forgetOpenEditorFiles(const QString &projectId)
{
    // Goes straight to the restore helper with the project id and doesn't touch the session
    // controller, unlike the calls around it.
    IdeOpenEditorFilesRestoreHelper::forget(projectId);
}

QCoro::Task<QList<ChatPickedFile>> FeatureChatFilePicker::pickFiles(QString title)
{
    QCoro::Task<QList<ChatPickedFile>> picking = NativeFilePickerHelper::pickFiles(std::move(title));
    // The inner await yields the picked files and the co_return hands them to the caller; an
    // exception from the picker travels the same way.
    co_return co_await std::move(picking);
}

bool FeatureProjectDebugSession::isDebugRunning() { return appContainer().read<ControllerDebug>().isRunning(); }

QCoro::Task<void> FeatureProjectDebugSession::stopDebug()
{
    // Same pattern as flushPendingDiskSaves: the local owns the running task while this coroutine
    // is suspended.
    QCoro::Task<void> stopping = appContainer().read<ControllerDebug>().stopDebug();
    co_await std::move(stopping);
}

} // namespace orvane
