#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The project and user a bootstrap runs for.
struct ProjectEditorBootstrapRequest {
    QString projectId;
    std::optional<QString> userId;
};

// What the start of an opened project's page reaches beyond the page. The
// program's form (AppProjectEditorBootstrapSteps) calls the controllers it
// is given; tests give their own.
class ProjectEditorBootstrapSteps {
public:
    using Request = ProjectEditorBootstrapRequest;

    virtual ~ProjectEditorBootstrapSteps() = default;
    // The display name of the signed-in user's provider record, none
    // without one.
    virtual std::optional<QString> providerDisplayName() = 0;
    virtual QCoro::Task<void> startEditorLockSession(Request request) = 0;
    virtual QCoro::Task<void> startPresenceSession(QString displayName, Request request) = 0;
    // The platform learns that the application handles the back action.
    virtual QCoro::Task<void> claimBackAction() = 0;
    virtual void reloadDiskFileModels() = 0;
    virtual void attachAgentWorkspace() = 0;
    // Throws when the skills of the project's type could not be loaded.
    virtual QCoro::Task<void> preloadProjectSkills(QString projectId) = 0;
    virtual void showSnackBar(QString message, qint64 durationMs) = 0;
    virtual void ensureStackInfrastructure() = 0;
    virtual void registerWorkbenchCommands() = 0;
    virtual QCoro::Task<void> reloadExtensions() = 0;
};

} // namespace orvane
