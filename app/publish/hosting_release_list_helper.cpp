/*
 * Works only from its arguments and keeps no state between calls. The lookup and the labelling
 * both trim the current release id before comparing it, so padding around that id does not change
 * the outcome.
 */
#include "app/publish/hosting_release_list_helper.h"

#include "app/publish/hosting_enums.h"

#include <QLocale>

namespace orvane {

std::optional<HostingDeployModel> HostingReleaseListHelper::currentDeploy(const QString &currentReleaseId,
                                                                          const QList<HostingDeployModel> &deploys)
{
    const QString current = currentReleaseId.trimmed();
    // A blank id skips the search, so a deploy whose own release id is empty is not taken for the
    // current one.
    if (!current.isEmpty()) {
        for (const HostingDeployModel &deploy : deploys) {
            if (deploy.releaseId == current)
                return deploy;
        }
    }
    if (deploys.isEmpty())
        return std::nullopt;
    // An id that matches no deploy also ends here, so a non-empty list always yields a release.
    return deploys.first();
}

QString HostingReleaseListHelper::statusLabel(const QString &currentReleaseId, const QString &releaseId,
                                              HostingDeployStatus status)
{
    const QString current = currentReleaseId.trimmed();
    const QString release = releaseId.trimmed();
    // With current id "r2", a superseded r2 reads "Live" and a live r1 reads "Previous"; any other
    // status keeps its own label on both.
    const bool shipped = status == HostingDeployStatus::live || status == HostingDeployStatus::superseded;
    if (!release.isEmpty() && release == current)
        return shipped ? QStringLiteral("Live") : HostingDeployStatuses::label(status);
    return shipped ? QStringLiteral("Previous") : HostingDeployStatuses::label(status);
}

QString HostingReleaseListHelper::formatDeployedAt(const QDateTime &createdAt)
{
    // Zero milliseconds counts as no date.
    if (!createdAt.isValid() || createdAt.toMSecsSinceEpoch() < 1)
        return QString();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime local = createdAt.toLocalTime();
    return english.toString(local, QStringLiteral("MMM d, yyyy")) + u' ' + english.toString(local, QStringLiteral("h:mm AP"));
}

} // namespace orvane
