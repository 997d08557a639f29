/*
 * Connects the project views to the IDE. install() registers the hook that opens the settings at
 * the machine section, sets up the machine questions and starts to follow the editor lock. Changes
 * of the lock are reduced to two facts, whether it has a project and whether that can be edited,
 * and CloudSyncViewHooks is told only when one of them differs.
 */
#include "app/ide/ide_project_view_hooks.h"

#include "app/core/app_container.h"
#include "app/ide/ide_settings_dialog.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/project/version/cloud_sync_view_hooks.h"
#include "app/project/machine/project_machine_dialogs.h"
#include "app/project/project_view_hooks.h"

#include <QPointer>

#include <memory>

namespace orvane {

namespace {

QCoro::Task<void> ideOpenMachineSettings(QWidget *context, ProjectModel project)
{
    QCoro::Task<void> shown = showIdeSettingsDialog(context, project, true, false);
    co_await std::move(shown);
}

} // namespace

void IdeProjectViewHooks::install()
{
    ProjectViewHooks hooks;
    hooks.openMachineSettings = &ideOpenMachineSettings;
    // Replaces the whole set, so hooks not filled in above go back to their defaults.
    ProjectViewHooks::installed() = hooks;
    installProjectMachineQuestions();
    followEditorLock(appContainer().read<ControllerProjectEditorLock>());
}

void IdeProjectViewHooks::followEditorLock(ControllerProjectEditorLock &lock)
{
    // Static, so a second call finds the earlier connection and drops it; on the first call there
    // is nothing to disconnect.
    static QMetaObject::Connection lockChanges;
    QObject::disconnect(lockChanges);
    struct Seen {
        bool session = false;
        bool canEdit = false;
    };
    // Starts from the lock's present state, so the first signal passes only if something differs.
    // The shared pointer lets the lambda carry the state from one signal to the next.
    auto seen = std::make_shared<Seen>(Seen{lock.projectId().has_value(), lock.canEditProject()});
    QPointer<ControllerProjectEditorLock> watched(&lock);
    lockChanges = QObject::connect(&lock, &ChangeNotifier::changed, [watched, seen] {
        if (!watched)
            return;
        const Seen now{watched->projectId().has_value(), watched->canEditProject()};
        if (now.session == seen->session && now.canEdit == seen->canEdit)
            return;
        *seen = now;
        CloudSyncViewHooks::notifyChanged();
    });
}

} // namespace orvane
