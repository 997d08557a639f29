#pragma once

#include "app/ide/design/design_workbench_app_parts.h"
#include "app/ide/diff/editor_diff_review_app_services.h"
#include "app/ide/workbench/project_editor_page_builders.h"

namespace orvane {

class ControllerAiAssistant;
class ControllerProject;
class ControllerProjectGit;

// The design workbench and the review bar's services from the program's
// controllers, which live for the process. Only the program's page wiring
// includes this.
class AppProjectEditorPageBuilders final : public ProjectEditorPageBuilders {
public:
    AppProjectEditorPageBuilders(ControllerAiAssistant &assistant, ControllerProject &project, ControllerProjectGit &git)
        : m_assistant(assistant), m_project(project), m_git(git)
    {
    }

    ProjectEditorDesignSurface *designSurface(bool aiOnLeft) override { return DesignWorkbenchAppParts::build(aiOnLeft); }
    std::unique_ptr<EditorDiffReviewServices> reviewServices(QWidget *page) override
    {
        return std::make_unique<EditorDiffReviewAppServices>(m_assistant, m_project, &m_git, page);
    }

private:
    ControllerAiAssistant &m_assistant;
    ControllerProject &m_project;
    ControllerProjectGit &m_git;
};

} // namespace orvane
