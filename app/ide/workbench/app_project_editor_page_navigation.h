#pragma once

#include "app/ide/workbench/project_editor_page_navigation.h"

#include <QPointer>
#include <QWidget>

namespace orvane {

class ControllerNavigator;
class ControllerProject;

// The program's page navigation: the navigator moves from the page while it
// is there; the project controller holds the selection.
class AppProjectEditorPageNavigation final : public ProjectEditorPageNavigation {
public:
    AppProjectEditorPageNavigation(QWidget *page, ControllerNavigator &navigator, ControllerProject &project);

    std::optional<QString> selectedProjectId() override;
    void popView() override;
    void goToDashboardView() override;
    void clearProject() override;
    void dismissTaskProgress() override;
    QCoro::Task<void> nextFrame() override;

private:
    QPointer<QWidget> m_page;
    ControllerNavigator &m_navigator;
    ControllerProject &m_project;
};

} // namespace orvane
