#pragma once

#include "app/ide/workbench/project_editor_bootstrap_steps.h"
#include "app/project/project_model.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace orvane {

class ControllerAccount;
class ControllerAiAssistant;
class ControllerCursorWorkspace;
class ControllerIdeSession;
class ControllerProject;
class ControllerProjectEditorLock;
class ControllerProjectEditorPresence;

// The program's bootstrap steps: plain calls on the controllers it is given,
// which live for the process. The snack bar goes to the page's messenger
// while the page is there.
class AppProjectEditorBootstrapSteps final : public ProjectEditorBootstrapSteps {
public:
    struct Controllers {
        ControllerAccount &account;
        ControllerProject &project;
        ControllerProjectEditorLock &lock;
        ControllerProjectEditorPresence &presence;
        ControllerAiAssistant &assistant;
        ControllerIdeSession &session;
        ControllerCursorWorkspace &agentWorkspace;
    };

    AppProjectEditorBootstrapSteps(QWidget *page, Controllers controllers);
    // The controllers of the process's container.
    static std::shared_ptr<ProjectEditorBootstrapSteps> fromContainer(QWidget *page);

    std::optional<QString> providerDisplayName() override;
    QCoro::Task<void> startEditorLockSession(Request request) override;
    QCoro::Task<void> startPresenceSession(QString displayName, Request request) override;
    QCoro::Task<void> claimBackAction() override;
    void reloadDiskFileModels() override;
    void attachAgentWorkspace() override;
    QCoro::Task<void> preloadProjectSkills(QString projectId) override;
    void showSnackBar(QString message, qint64 durationMs) override;
    void ensureStackInfrastructure() override;
    void registerWorkbenchCommands() override;
    QCoro::Task<void> reloadExtensions() override;

private:
    // The project the request names, when it is still the selected one.
    std::optional<ProjectModel> requestedProject(const QString &projectId) const;

    QPointer<QWidget> m_page;
    Controllers m_c;
};

} // namespace orvane
