/*
 * Checks, from a table, how a route name and an optional project name become the label for going
 * back, and that the tooltip puts "Back to " in front of that label. Both helpers are called
 * without an object, so the rows do not depend on each other.
 */
#include "app/platform/orvane_back_destination_helper.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(NavigationBackDestinationTest, LabelForEveryRoute)
{
    struct Case {
        std::optional<QString> route;
        std::optional<QString> projectName;
        QString label;
    };
    // The project name matters for the editor route alone, and is trimmed there: "  Shop app "
    // gives "Shop app", while a blank, null or absent name gives "Editor". Billing ignores the
    // "Shop" it is given. An unknown, empty or absent route gives "Projects", the same label as
    // the dashboard.
    const std::vector<Case> cases{
        {"/DashboardView", std::nullopt, "Projects"},
        {"/ProjectEditorView", QStringLiteral("  Shop app "), "Shop app"},
        {"/ProjectEditorView", QStringLiteral("   "), "Editor"},
        {"/ProjectEditorView", QString(), "Editor"},
        {"/ProjectEditorView", std::nullopt, "Editor"},
        {"/BillingView", QStringLiteral("Shop"), "Billings"},
        {"/SalesView", std::nullopt, "Sales"},
        {"/FeedbackView", std::nullopt, "Feedback"},
        {"/MarketplaceView", std::nullopt, "Marketplace"},
        {"/SupportView", std::nullopt, "Support"},
        {"/UserAdminView", std::nullopt, "Users"},
        {"/PublishView", std::nullopt, "Publish"},
        {"/CreateProjectView", std::nullopt, "New project"},
        {"/CompleteProfileView", std::nullopt, "Profile"},
        // Compared exactly.
        {"/supportview", std::nullopt, "Projects"},
        {"/SalesTeamView", std::nullopt, "Projects"},
        {"", std::nullopt, "Projects"},
        {std::nullopt, QStringLiteral("Shop"), "Projects"},
    };
    for (const Case &c : cases) {
        // The placeholder merely names the row in a failure message; the helper still gets the
        // absent route.
        SCOPED_TRACE(c.route.value_or("<none>").toStdString());
        EXPECT_EQ(OrvaneBackDestinationHelper::labelForRoute(c.route, c.projectName), c.label);
    }
}

TEST(NavigationBackDestinationTest, TooltipNamesTheLabel)
{
    EXPECT_EQ(OrvaneBackDestinationHelper::tooltipFor(QStringLiteral("Sales")), QStringLiteral("Back to Sales"));
    EXPECT_EQ(OrvaneBackDestinationHelper::tooltipFor(OrvaneBackDestinationHelper::labelForRoute(
                  QStringLiteral("/ProjectEditorView"), QStringLiteral("Shop"))),
              QStringLiteral("Back to Shop"));
}
