/*
 * Answers the assistant's questions about the open project, the account, billing and version
 * history by asking the controllers in the application container at the moment of each call. The
 * implementation has no fields, so a change of project or user shows in the next call without any
 * refresh. Callers get it from AiAssistantEnvironment::app() behind the abstract interface, which
 * itself supplies a default for contextWork().
 */
#include "app/ai/controller/ai_assistant_environment.h"

#include "app/account/controller_account.h"
#include "app/ai/controller/ai_context_work.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/controller_config.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/workspace/controller_cursor_workspace.h"

#include <algorithm>

namespace orvane {
namespace {

class AiAssistantAppEnvironment final : public AiAssistantEnvironment {
public:
    std::optional<QString> openProjectId() const override
    {
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        if (!project)
            return std::nullopt;
        return project->uid;
    }

    std::optional<ProjectModel> openProject() const override
    {
        return appContainer().read<ControllerProject>().project();
    }

    std::optional<QString> openProjectTypeId() const override
    {
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        if (!project)
            return std::nullopt;
        return project->typeId;
    }

    QString signedInUserId() const override
    {
        const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
        // A user record without provider data counts as signed out here, although signedInUser()
        // would still return that record.
        if (!user || !user->userProvider)
            return QString();
        return user->userProvider->uid;
    }

    AiIdePort &ide() const override { return appContainer().port<AiIdePort>(); }

    std::optional<UserModel> signedInUser() const override { return appContainer().read<ControllerAccount>().user(); }

    void rememberComposerSettings(const AiComposerSettings &settings) const override
    {
        // The settings are written into the account's own record through the pointer; a copy from
        // user() would lose them.
        if (UserModel *user = appContainer().read<ControllerAccount>().mutableUser())
            user->composerSettings = settings;
    }

    void applyTokenBalance(qint64 balance) const override
    {
        appContainer().read<ControllerAccount>().applyTokenBalance(balance);
    }

    AiBillingSettings billingSettings() const override
    {
        // Built anew from the remote configuration on each call, so callers that need steady
        // values during a turn have to keep the result.
        return AiBillingSettings::fromRemoteConfig(appContainer().read<ControllerConfig>().remoteConfig());
    }

    std::optional<QString> codebaseIndexRoot() const override
    {
        return appContainer().read<ControllerCursorWorkspace>().projectRoot();
    }

    AiReferenceLookupHelper::ProjectFolders dashboardProjectFolders() const override
    {
        AiReferenceLookupHelper::ProjectFolders folders;
        for (const ProjectModel &project : appContainer().read<ControllerDashboard>().projectModels()) {
            const QString name = project.name.trimmed();
            const QString folder = project.localDiskPath.value_or(QString()).trimmed();
            // Both parts are needed for a lookup from name to folder, so a project lacking either
            // is left out.
            if (name.isEmpty() || folder.isEmpty())
                continue;
            // As in a map by name: a later project takes the earlier one's place.
            const auto same = std::find_if(folders.begin(), folders.end(),
                                           [&name](const QPair<QString, QString> &entry) { return entry.first == name; });
            // Replacing in place keeps the first position: A=/x, B=/y followed by A=/z gives A=/z,
            // B=/y.
            if (same != folders.end())
                same->second = folder;
            else
                folders.append({name, folder});
        }
        return folders;
    }

    void markOpenProjectSkillChanged() const override
    {
        const std::optional<QString> projectId = openProjectId();
        if (!projectId || projectId->isEmpty())
            return;
        // The task is handed to spawn because this method is not a coroutine and cannot await it;
        // the string names the task.
        spawn(appContainer().read<ControllerProject>().markSkillChanged(*projectId),
              QStringLiteral("ControllerProject.markSkillChanged"));
    }

    void noteProjectLocalEdits() const override { appContainer().read<ControllerProjectGit>().noteLocalEdits(); }

    bool projectHasLocalEdits() const override { return appContainer().read<ControllerProjectGit>().hasLocalEdits(); }
};

} // namespace

// Not pure, so an implementation that does not override it, like the one above, shares the
// application-wide instance.
AiContextWork &AiAssistantEnvironment::contextWork() const
{
    return AiContextWork::app();
}

std::unique_ptr<AiAssistantEnvironment> AiAssistantEnvironment::app()
{
    // The caller owns the object; the controllers it reads stay with the container.
    return std::make_unique<AiAssistantAppEnvironment>();
}

} // namespace orvane
