#pragma once

#include <QString>

#include <optional>

namespace orvane {

// The descriptions of the integrations panel's rows.
class IntegrationSettingsCopy {
public:
    static QString firebaseSubtitle(const std::optional<QString> &accountLabel, bool connected, bool hasProject,
                                    const std::optional<QString> &resourceId,
                                    const std::optional<QString> &resourceName, bool signedIn);
    static QString figmaSubtitle(const std::optional<QString> &accountLabel, bool signedIn);
};

} // namespace orvane
