#include "app/firebase/integrations/integration_registry_helper.h"

namespace orvane {

namespace {

IntegrationToolPolicyRule registryDeny(const char *tool, const char *reason)
{
    return IntegrationToolPolicyRule{QString::fromLatin1(tool), IntegrationToolPolicyEffect::deny, QString::fromUtf8(reason)};
}

} // namespace

QList<IntegrationEntryModel> IntegrationRegistryHelper::all()
{
    return {
        IntegrationEntryModel{
            QStringLiteral("google"),
            QStringLiteral("Google (Firebase)"),
            QStringLiteral("orvane-firebase"),
            48,
            {
                registryDeny("firestore_delete_database", "Destructive \u2014 not allowed from Orvane agent."),
                registryDeny("auth_update_user", "Auth user mutation \u2014 use Connect Firebase or console."),
                registryDeny("messaging_send_message", "FCM send \u2014 not allowed from Orvane agent."),
                registryDeny("firebase_logout", "Use Integrations to sign out of Firebase."),
                registryDeny("firebase_list_projects",
                             "Orvane binds one Firebase project per app \u2014 do not browse other projects."),
                registryDeny("firebase_create_project", "Use Orvane Connect Firebase to create or link a project."),
                registryDeny("firebase_init", "Use orvane_firebase_services \u2014 firebase_init skips the region picker."),
                registryDeny("firebase_get_project",
                             "Orvane binds one Firebase project per app \u2014 use Connect binding, not MCP env."),
                registryDeny("firebase_get_environment", "Can leak another app active project from shared CLI configstore."),
                registryDeny("firebase_update_environment",
                             "Must not switch Firebase MCP to another project from the agent."),
            },
        },
        IntegrationEntryModel{QStringLiteral("figma"), QStringLiteral("Figma"), QStringLiteral("orvane-figma"), 28, {}},
    };
}

QList<IntegrationEntryModel> IntegrationRegistryHelper::activeEntries() { return all(); }

} // namespace orvane
