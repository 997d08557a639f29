#include "app/firebase/integrations/integration_settings_copy.h"

namespace orvane {

QString IntegrationSettingsCopy::firebaseSubtitle(const std::optional<QString> &accountLabel, bool connected,
                                                  bool hasProject, const std::optional<QString> &resourceId,
                                                  const std::optional<QString> &resourceName, bool signedIn)
{
    const QString label = accountLabel.value_or(QString()).trimmed();
    if (!hasProject) {
        if (!signedIn)
            return QStringLiteral("Sign in with Google to use Firebase");
        return label.isEmpty() ? QStringLiteral("Signed in") : label;
    }
    if (!signedIn)
        return QStringLiteral("Sign in with Google to connect this app");
    QString project = resourceName.value_or(QString()).trimmed();
    if (project.isEmpty())
        project = resourceId.value_or(QString()).trimmed();
    if (connected && !project.isEmpty())
        return label.isEmpty() ? project : label + QStringLiteral(" \u00b7 ") + project;
    return label.isEmpty() ? QStringLiteral("Signed in") : label;
}

QString IntegrationSettingsCopy::figmaSubtitle(const std::optional<QString> &accountLabel, bool signedIn)
{
    if (!signedIn)
        return QStringLiteral("Sign in so the cloud agent can read and write Figma files");
    const QString label = accountLabel.value_or(QString()).trimmed();
    if (!label.isEmpty())
        return label + QStringLiteral(" \u00b7 paste a Figma link in chat to implement or edit");
    return QStringLiteral("Paste a Figma link in chat to implement or edit the design");
}

} // namespace orvane
