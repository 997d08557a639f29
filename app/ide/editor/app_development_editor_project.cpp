/*
 * Gathers what the editor needs to know about the project from five controllers: the project
 * itself, edit and delete rights, git activity and display settings. Each call is forwarded at
 * once and no result is kept, so the answers follow the controllers' current state.
 */
#include "app/ide/editor/app_development_editor_project.h"

#include "app/account/controller_account.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"

namespace orvane {

AppDevelopmentEditorProject::AppDevelopmentEditorProject(Controllers controllers) : m_c(controllers) {}

std::optional<ProjectModel> AppDevelopmentEditorProject::project() { return m_c.project.project(); }

bool AppDevelopmentEditorProject::canEditProject() { return m_c.lock.canEditProject(); }

bool AppDevelopmentEditorProject::canDeleteProject() { return m_c.account.canDeleteProject(); }

// The optional is passed through unchanged, so callers must tell three answers apart: none, false
// and true.
std::optional<bool> AppDevelopmentEditorProject::isApplyingGitWrite() { return m_c.git.isApplyingGitWrite(); }

void AppDevelopmentEditorProject::noteRestoredClean() { m_c.git.noteRestoredClean(); }

CodeEditorThemeId AppDevelopmentEditorProject::themeId() { return m_c.settings.codeEditorThemeId(); }

bool AppDevelopmentEditorProject::cloudAutoSaveEnabled() { return m_c.settings.cloudAutoSaveEnabled(); }

bool AppDevelopmentEditorProject::aiPanelOnLeft() { return m_c.settings.aiPanelOnLeft(); }

} // namespace orvane
