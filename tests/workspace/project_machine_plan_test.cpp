/*
 * Pins the table of machine plans and the rules built on it: lookup by id, the upgrade chain, the
 * lapse of a paid plan and the texts made from a plan. Expected ids, sizes and percentages are
 * written out here, so a change to the table must be matched in these tests.
 */
#include "app/workspace/project_machine_plan.h"

#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(ProjectMachinePlanTest, TableLookupAndUpgrades)
{
    QStringList ids;
    for (const ProjectMachinePlan &p : ProjectMachinePlan::all())
        ids << p.id;
    // The order is part of the check, not just the set of ids.
    EXPECT_EQ(ids, (QStringList{"auto", "free", "private", "large"}));
    EXPECT_EQ(ProjectMachinePlan::pickable().size(), 3);
    EXPECT_EQ(ProjectMachinePlan::pickable().first().id, QStringLiteral("free"));

    EXPECT_EQ(ProjectMachinePlanHelper::byId(QStringLiteral("Free")).id, QStringLiteral("free"));
    EXPECT_EQ(ProjectMachinePlanHelper::byId(QStringLiteral("auto")).id, QStringLiteral("auto"));
    // An unknown id falls back to a plan instead of failing.
    EXPECT_EQ(ProjectMachinePlanHelper::byId(QStringLiteral("nope")).label, QStringLiteral("Included"));

    // The step up from auto skips free and goes straight to private; large has nothing above it.
    EXPECT_EQ(ProjectMachinePlanHelper::nextUpgrade(ProjectMachinePlanHelper::byId("auto"))->id, QStringLiteral("private"));
    EXPECT_EQ(ProjectMachinePlanHelper::nextUpgrade(ProjectMachinePlanHelper::byId("private"))->id, QStringLiteral("large"));
    EXPECT_FALSE(ProjectMachinePlanHelper::nextUpgrade(ProjectMachinePlanHelper::byId("large")).has_value());

    const ProjectMachinePlan &plus = ProjectMachinePlanHelper::byId("private");
    EXPECT_EQ(plus.priceLabel(), QStringLiteral("30%"));
    EXPECT_EQ(plus.sizeLabel(), QStringLiteral("4 CPU · 8 GB"));
    EXPECT_EQ(ProjectMachinePlanHelper::byId("large").summary(), QStringLiteral("8 CPU · 16 GB · 8 agents"));
    EXPECT_EQ(ProjectMachinePlanHelper::byId("free").priceLabel(), QStringLiteral("Free"));
    // The marker is found inside a longer message, but the same words with spaces do not count.
    EXPECT_TRUE(ProjectMachinePlanHelper::isOutOfMemory(QStringLiteral("Build failed: OUT_OF_MEMORY")));
    EXPECT_FALSE(ProjectMachinePlanHelper::isOutOfMemory(QStringLiteral("out of memory")));
}

TEST(ProjectMachinePlanTest, PaidPlanLapsesAfterItsDate)
{
    // effective takes no current time, so the clock is faked to keep "exactly now" from drifting
    // between the lines below.
    test::FakeClock clock;
    const QDateTime now = clock.now();
    EXPECT_EQ(ProjectMachinePlanHelper::effective(now.addDays(-1), QStringLiteral("private")).id, QStringLiteral("free"));
    // The end is exclusive: a plan paid through this very moment has already lapsed to free.
    EXPECT_EQ(ProjectMachinePlanHelper::effective(now, QStringLiteral("private")).id, QStringLiteral("free"));
    EXPECT_EQ(ProjectMachinePlanHelper::effective(now.addDays(1), QStringLiteral("private")).id, QStringLiteral("private"));
    // Without a date there is nothing to lapse, and auto stays auto even with a past one.
    EXPECT_EQ(ProjectMachinePlanHelper::effective(std::nullopt, QStringLiteral("private")).id, QStringLiteral("private"));
    EXPECT_EQ(ProjectMachinePlanHelper::effective(now.addDays(-1), QStringLiteral("auto")).id, QStringLiteral("auto"));
}

TEST(ProjectMachinePlanTest, SettingsStatusLines)
{
    const QDateTime paidThrough(QDate(2027, 3, 3), QTime(12, 0));
    EXPECT_EQ(ProjectMachinePlanHelper::settingsStatusLine(paidThrough, ProjectMachinePlanHelper::byId("large"), true),
              QStringLiteral("Premium is paid through 3 Mar 2027. After that it adds 60% on tokens."));
    EXPECT_EQ(ProjectMachinePlanHelper::settingsStatusLine(std::nullopt, ProjectMachinePlanHelper::byId("private"), false),
              QStringLiteral("4 CPU · 8 GB · 4 agents. Adds 30% on tokens. No monthly fee."));
    // The free plan ignores the paid-through date, though it gets the same date and flag as the
    // large plan above.
    EXPECT_EQ(ProjectMachinePlanHelper::settingsStatusLine(paidThrough, ProjectMachinePlanHelper::byId("free"), true),
              QStringLiteral("2 CPU, 4 GB, 2 agents. Free. No monthly fee."));
    EXPECT_EQ(ProjectMachinePlanHelper::untilLabel(QDateTime(QDate(2026, 12, 25), QTime(9, 0))),
              QStringLiteral("25 Dec 2026"));
}
