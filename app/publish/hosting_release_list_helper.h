#pragma once

#include "app/publish/hosting_deploy_model.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// Which release the Site page describes and how releases are labelled.
class HostingReleaseListHelper {
public:
    // The deploy named by the current release id, else the first one.
    static std::optional<HostingDeployModel> currentDeploy(const QString &currentReleaseId,
                                                           const QList<HostingDeployModel> &deploys);
    // "Live" for the current release that is live (or was superseded),
    // "Previous" for another release that is; else the status's own label.
    static QString statusLabel(const QString &currentReleaseId, const QString &releaseId, HostingDeployStatus status);
    // "Mar 4, 2026 3:07 PM" in local time; empty at or before the epoch.
    static QString formatDeployedAt(const QDateTime &createdAt);
};

} // namespace orvane
