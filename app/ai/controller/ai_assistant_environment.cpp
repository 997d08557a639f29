#include "app/ai/controller/ai_assistant_environment.h"

#include "app/account/controller_account.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/core/app_container.h"
#include "app/platform/controller_config.h"
#include "app/project/controller_project.h"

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
        if (!user || !user->userProvider)
            return QString();
        return user->userProvider->uid;
    }

    AiIdePort &ide() const override { return appContainer().port<AiIdePort>(); }

    std::optional<UserModel> signedInUser() const override { return appContainer().read<ControllerAccount>().user(); }

    AiBillingSettings billingSettings() const override
    {
        return AiBillingSettings::fromRemoteConfig(appContainer().read<ControllerConfig>().remoteConfig());
    }
};

} // namespace

std::unique_ptr<AiAssistantEnvironment> AiAssistantEnvironment::app()
{
    return std::make_unique<AiAssistantAppEnvironment>();
}

} // namespace orvane
