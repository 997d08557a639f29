#pragma once

#include "app/ide/editor/development_editor_project.h"

namespace orvane {

class ControllerAccount;
class ControllerIdeSettings;
class ControllerProject;
class ControllerProjectEditorLock;
class ControllerProjectGit;

// The program's project as the editor zone reads it: plain reads and calls
// on the controllers it is given, which live for the process.
class AppDevelopmentEditorProject final : public DevelopmentEditorProject {
public:
    struct Controllers {
        ControllerProject &project;
        ControllerProjectEditorLock &lock;
        ControllerAccount &account;
        ControllerProjectGit &git;
        ControllerIdeSettings &settings;
    };
    explicit AppDevelopmentEditorProject(Controllers controllers);

    std::optional<ProjectModel> project() override;
    bool canEditProject() override;
    bool canDeleteProject() override;
    std::optional<bool> isApplyingGitWrite() override;
    void noteRestoredClean() override;
    CodeEditorThemeId themeId() override;
    bool cloudAutoSaveEnabled() override;
    bool aiPanelOnLeft() override;

private:
    Controllers m_c;
};

} // namespace orvane
