#pragma once

#include "app/ide/editor/code_editor_theme_palette.h"
#include "app/project/project_model.h"

#include <optional>

namespace orvane {

// The open project as the editor zone sees it: the project, the user's
// rights on it, its version history and the IDE settings the zone follows.
// The program's form (AppDevelopmentEditorProject) reads the controllers it
// is given; tests give their own.
class DevelopmentEditorProject {
public:
    virtual ~DevelopmentEditorProject() = default;
    virtual std::optional<ProjectModel> project() = 0;
    virtual bool canEditProject() = 0;
    virtual bool canDeleteProject() = 0;
    // History is applying or settling a write of its own; none when it cannot
    // be read (edits are taken then).
    virtual std::optional<bool> isApplyingGitWrite() = 0;
    virtual void noteRestoredClean() = 0;
    virtual CodeEditorThemeId themeId() = 0;
    virtual bool cloudAutoSaveEnabled() = 0;
    virtual bool aiPanelOnLeft() = 0;
};

} // namespace orvane
