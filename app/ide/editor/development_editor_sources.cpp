/*
 * Looks up the program's controllers in the app container, wraps them in the three parts the
 * editor zone calls, and fills in the notifiers it listens to. The parts are held by shared
 * pointers, while the notifiers are only pointed at and stay owned elsewhere.
 */
#include "app/ide/editor/development_editor_sources.h"

#include "app/account/controller_account.h"
#include "app/ai/controller/ai_surface_notifier.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/editor/app_development_editor_actions.h"
#include "app/ide/editor/app_development_editor_assistant.h"
#include "app/ide/editor/app_development_editor_project.h"
#include "app/ide/find/controller_find_in_file.h"
#include "app/ide/find/controller_find_in_files.h"
#include "app/ide/ide_task_progress_helper.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"

namespace orvane {

DevelopmentEditorSources DevelopmentEditorSources::fromContainer()
{
    AppContainer &c = appContainer();
    auto &assistant = c.read<ControllerAiAssistant>();
    auto &project = c.read<ControllerProject>();
    auto &lock = c.read<ControllerProjectEditorLock>();
    auto &account = c.read<ControllerAccount>();
    auto &settings = c.read<ControllerIdeSettings>();
    auto &longTask = c.read<ControllerIdeTask>();
    DevelopmentEditorSources s;
    s.assistant = std::make_shared<AppDevelopmentEditorAssistant>(assistant);
    s.project = std::make_shared<AppDevelopmentEditorProject>(AppDevelopmentEditorProject::Controllers{
        project, lock, account, c.read<ControllerProjectGit>(), settings});
    // The actions get the same task controller that is handed out below as longTask, so what they
    // start and what the zone hears about belong together.
    s.actions = std::make_shared<AppDevelopmentEditorActions>(
        AppDevelopmentEditorActions::Controllers{c.read<ControllerFindInFiles>(), longTask});
    // The long task, the find controller and the editor surface stay out of this list: each has a
    // field of its own, which the widget connects or passes on separately.
    s.watched = {&assistant, &project, &lock, &settings, &account};
    s.editorSurface = &assistant.editorSurface();
    s.findInFile = &c.read<ControllerFindInFile>();
    s.longTask = &longTask;
    return s;
}

} // namespace orvane
