#pragma once

#include "app/ide/workbench/project_editor_page_watch.h"

#include <memory>

namespace orvane {

class ControllerAccount;
class ControllerFindInFile;
class ControllerFindInFiles;
class ControllerIdeSettings;
class ControllerNavigator;
class ControllerProject;

// The program's page watch: plain reads and calls on the controllers it is
// given, which live for the process.
class AppProjectEditorPageWatch final : public ProjectEditorPageWatch {
public:
    struct Controllers {
        ControllerProject &project;
        ControllerAccount &account;
        ControllerIdeSettings &settings;
        ControllerFindInFiles &findInFiles;
        ControllerFindInFile &findInFile;
        ControllerNavigator &navigator;
    };
    explicit AppProjectEditorPageWatch(Controllers controllers);
    // The controllers of the process's container.
    static std::shared_ptr<ProjectEditorPageWatch> fromContainer();

    std::optional<ProjectEditorBootstrapRequest> selectedProject() override;
    bool userBanned() override;
    QWidget *createBannedView() override;
    void goToDashboard(QWidget *page) override;
    bool isDesignWorkbench() override;
    void revealFindInFiles() override;
    void revealFindInFile() override;

private:
    Controllers m_c;
};

} // namespace orvane
