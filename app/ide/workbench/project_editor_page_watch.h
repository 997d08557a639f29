#pragma once

#include "app/ide/workbench/project_editor_bootstrap_steps.h"

#include <optional>

class QWidget;

namespace orvane {

// What the open project's page follows (the selected project, a ban) and
// the intents it raises (find panels, the dashboard). The program's form
// reads the controllers it is given; tests give their own.
class ProjectEditorPageWatch {
public:
    virtual ~ProjectEditorPageWatch() = default;
    // The project to show and bootstrap, none when none is selected.
    virtual std::optional<ProjectEditorBootstrapRequest> selectedProject() = 0;
    virtual bool userBanned() = 0;
    // The screen a banned user sees instead of the page; the page owns it.
    virtual QWidget *createBannedView() = 0;
    virtual void goToDashboard(QWidget *page) = 0;
    virtual bool isDesignWorkbench() = 0;
    virtual void revealFindInFiles() = 0;
    virtual void revealFindInFile() = 0;
};

} // namespace orvane
