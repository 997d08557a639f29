/*
 * Turns the name of the route below the current one into the text of a back button, with
 * "Projects" as the answer when the route is absent or unknown.
 */
#include "app/platform/orvane_back_destination_helper.h"

#include <array>
#include <utility>

namespace orvane {
namespace {
// Names must match exactly, slash and case included. The array size has to grow with the list: an
// eleventh pair does not compile with 10.
constexpr std::array<std::pair<const char *, const char *>, 10> kBackDestinationLabels{{
    {"/DashboardView", "Projects"},
    {"/BillingView", "Billings"},
    {"/SalesView", "Sales"},
    {"/FeedbackView", "Feedback"},
    {"/MarketplaceView", "Marketplace"},
    {"/SupportView", "Support"},
    {"/UserAdminView", "Users"},
    {"/PublishView", "Publish"},
    {"/CreateProjectView", "New project"},
    {"/CompleteProfileView", "Profile"},
}};
} // namespace

QString OrvaneBackDestinationHelper::labelForRoute(const std::optional<QString> &route,
                                                   const std::optional<QString> &projectName)
{
    if (!route)
        return QStringLiteral("Projects");
    // Kept out of the table because its label depends on the open project: " Atlas " gives
    // "Atlas", a blank or absent name "Editor".
    if (*route == QLatin1String("/ProjectEditorView")) {
        const QString name = projectName ? projectName->trimmed() : QString();
        return name.isEmpty() ? QStringLiteral("Editor") : name;
    }
    for (const auto &[name, label] : kBackDestinationLabels) {
        if (*route == QLatin1String(name))
            return QString::fromLatin1(label);
    }
    return QStringLiteral("Projects");
}

QString OrvaneBackDestinationHelper::tooltipFor(const QString &label)
{
    return QStringLiteral("Back to ") + label;
}

} // namespace orvane
