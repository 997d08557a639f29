/*
 * Pins down the sales figures with plain values and no widgets. Reply maps are turned into
 * records, then hand-filled UserModel objects go through the metrics helper for rates, volumes,
 * commissions and month lists, and through the insights helper for the advice shown to the seller.
 * The volume maps are keyed by "yyyy-MM" or "yyyy-MM-dd" text, so much of the checking is about
 * which key counts for which period. Cases that depend on today hold a FakeClock alive while the
 * helpers run, because the helpers take no time argument. The metrics cases run their body through
 * inTwoZones to show that the machine's zone does not leak in.
 */
#include "app/account/sales_referral_code_helper.h"
#include "app/sales/sales_insights_helper.h"
#include "app/sales/sales_metrics_helper.h"
#include "app/sales/sales_records.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/scoped_env.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace orvane;
using namespace orvane::test;

namespace {

// Fills in just the role and the share. The volumes and month keys stay at the model's defaults,
// so a case states each figure it relies on.
UserModel salesUser(UserRole role, int share = 5)
{
    UserModel user;
    user.userRole = role;
    user.repCommissionPercent = share;
    return user;
}

// Each case runs in two zones: the figures are UTC months and days whatever
// the machine's zone.
template<typename Fn>
void inTwoZones(Fn fn)
{
    // Honolulu is ten hours behind UTC: midnight UTC on 1 March is still 14:00 on the last day of
    // February there. A helper that read a UTC date as local time would land in the wrong month in
    // the second round.
    for (const char *zone : {"UTC", "Pacific/Honolulu"}) {
        SCOPED_TRACE(zone);
        const ScopedEnv tz("TZ", zone);
        // Changing TZ alone is not enough, since the C library may go on using the zone it read
        // before; tzset makes it read the variable again.
        tzset();
        fn();
    }
    // The last ScopedEnv has gone out of scope by now, so the zone is read once more and later
    // cases do not inherit Honolulu.
    tzset();
}

} // namespace

TEST(SalesRecords, RepliesReadWithTheirDefaults)
{
    // A key that is present but empty keeps its empty text; the default name is for an absent key.
    // The missing commissionPercent gives 5.
    const SalesRepModel empty = SalesRepModel::fromMap({{"displayName", ""}});
    EXPECT_EQ(empty.displayName, "");
    EXPECT_EQ(empty.commissionPercent, 5);
    EXPECT_EQ(SalesRepModel::fromMap({}).displayName, "User");
    EXPECT_EQ(SalesTeamLeaderModel::fromMap({}).displayName, "You");
    EXPECT_EQ(SalesTeamLeaderModel::fromMap({{"displayName", ""}}).displayName, "");

    // Numbers may arrive as text. "12.5" is parsed, while "lots" cannot be, so the second key,
    // monthPurchaseVolumeUsd, supplies 40.
    EXPECT_EQ(SalesRepModel::fromMap({{"purchaseVolumeUsd", "12.5"}}).purchaseVolumeUsd, 12.5);
    EXPECT_EQ(SalesRepModel::fromMap({{"purchaseVolumeUsd", "lots"}, {"monthPurchaseVolumeUsd", 40}}).purchaseVolumeUsd,
              40.0);
    // A fractional percent is cut, not rounded: 3.9 gives 3, where rounding would give 4.
    EXPECT_EQ(SalesRepModel::fromMap({{"commissionPercent", 3.9}}).commissionPercent, 3);

    // The list mixes a plain string with a map. The string is skipped rather than becoming a rep
    // full of defaults, so one row is left, and the unreadable team volume becomes 0.
    const SalesAdminManagerRowModel manager = SalesAdminManagerRowModel::fromMap(
        {{"reps", QVariantList{"text", QVariantMap{{"displayName", "Ann"}, {"purchaseVolumeUsd", 7}}}},
         {"teamVolumeUsd", "x"}});
    // Stops the case here on a wrong size, because first() on an empty list is undefined.
    ASSERT_EQ(manager.reps.size(), 1);
    EXPECT_EQ(manager.reps.first().displayName, "Ann");
    EXPECT_EQ(manager.reps.first().purchaseVolumeUsd, 7.0);
    EXPECT_EQ(manager.teamVolumeUsd, 0.0);
    // The admin rows have no second volume key.
    EXPECT_EQ(SalesAdminRepRowModel::fromMap({{"monthPurchaseVolumeUsd", 40}}).purchaseVolumeUsd, 0.0);
    EXPECT_EQ(SalesUserSearchHit::fromMap({{"userRole", "SalesManager"}}).userRole, "SalesManager");
    EXPECT_EQ(SalesUserSearchHit::fromMap({}).userRole, "member");
}

TEST(SalesRecords, MonthSelectionsAndDeltas)
{
    // The key is zero-padded to four and two digits. Volumes are looked up by this exact text, so
    // "2025-3" would be a different key.
    EXPECT_EQ((SalesMonthSelection{2025, 3}.monthKey()), "2025-03");
    EXPECT_EQ((SalesMonthSelection{987, 1}.monthKey()), "0987-01");
    EXPECT_EQ((SalesMonthSelection{2025, 3}), (SalesMonthSelection{2025, 3}));
    EXPECT_EQ(qHash(SalesMonthSelection{2025, 3}), qHash(SalesMonthSelection{2025, 3}));
    const SalesPeriodSelection period{SalesPeriodScope::month, 2025, 3};
    // Changing the scope keeps year and month, so the month is still there when the user switches
    // back from the year.
    EXPECT_EQ(period.copyWith(SalesPeriodScope::year), (SalesPeriodSelection{SalesPeriodScope::year, 2025, 3}));

    struct Case {
        double previous, current;
        bool hasChange, up, down, badge;
    };
    // From 0 there is no percentage, as it would divide by zero, yet a rise to 50 still earns a
    // badge; 0 to 0 earns none. A move of 0.4 % has a percentage but counts as neither up nor
    // down, while a full 1 % either way does.
    const Case cases[] = {
        {0, 50, false, false, false, true},
        {100, 100.4, true, false, false, true},
        {100, 99, true, false, true, true},
        {100, 101, true, true, false, true},
        {0, 0, false, false, false, false},
    };
    for (const Case &c : cases) {
        // The delta takes the current figure first, the reverse of the order in the table above.
        const SalesPeriodDelta delta{c.current, c.previous, QString()};
        SCOPED_TRACE(c.current);
        EXPECT_EQ(delta.changePercent().has_value(), c.hasChange);
        EXPECT_EQ(delta.isUp(), c.up);
        EXPECT_EQ(delta.isDown(), c.down);
        EXPECT_EQ(delta.showBadge(), c.badge);
    }
}

TEST(SalesMetrics, RatesVolumesAndYearRounding)
{
    inTwoZones([] {
        struct RateCase {
            UserRole role;
            int share;
            double rate;
            QString label;
        };
        // A seller's share is held between 1 and 5: 9 becomes 5 % and 0 becomes 1 %. A manager
        // gets 5 % whatever the stored share, here 1.
        const RateCase rates[] = {{UserRole::sales, 9, 0.05, "5%"},
                                  {UserRole::sales, 0, 0.01, "1%"},
                                  {UserRole::sales, 3, 0.03, "3%"},
                                  {UserRole::salesManager, 1, 0.05, "5%"}};
        for (const RateCase &c : rates) {
            const UserModel user = salesUser(c.role, c.share);
            EXPECT_DOUBLE_EQ(SalesMetricsHelper::personalCommissionRate(user), c.rate);
            EXPECT_EQ(SalesMetricsHelper::personalCommissionRateLabel(user), c.label);
        }

        // monthPurchaseVolumeUsd belongs to the month named by monthKey. Spaces around the key are
        // ignored, so March gets its 200; once the key says February, the same 200 must not be
        // shown for March.
        UserModel user = salesUser(UserRole::salesManager);
        user.monthKey = QStringLiteral(" 2025-03 ");
        user.monthPurchaseVolumeUsd = 200;
        EXPECT_EQ(SalesMetricsHelper::monthPurchaseVolumeUsd({2025, 3}, user), 200.0);
        user.monthKey = QStringLiteral("2025-02");
        EXPECT_EQ(SalesMetricsHelper::monthPurchaseVolumeUsd({2025, 3}, user), 0.0);

        // 0.1 × 5 % is half a cent each month: rounded per month first, twelve
        // cents in all; rounding the year's sum instead would give six.
        UserModel year = salesUser(UserRole::admin);
        for (int month = 1; month <= 12; ++month)
            year.monthlyVolumeUsd.insert(SalesMonthSelection{2025, month}.monthKey(), 0.1);
        // In year scope the month is carried along without narrowing the sum: with month 6
        // selected, all twelve months still count.
        const SalesPeriodSelection whole{SalesPeriodScope::year, 2025, 6};
        EXPECT_DOUBLE_EQ(SalesMetricsHelper::periodTotalCommissionUsd(whole, year), 0.12);
        EXPECT_DOUBLE_EQ(SalesMetricsHelper::periodPurchaseVolumeUsd(whole, year), 1.2);
        // The team override is a separate map with its own commission: 100 × 5 % = 5.00. It adds
        // to the total, 0.12 + 5.00 = 5.12, and leaves the personal figure at 0.12.
        year.teamOverrideMonthlyVolumeUsd.insert("2025-04", 100);
        EXPECT_DOUBLE_EQ(SalesMetricsHelper::periodTeamOverrideCommissionUsd(whole, year), 5.0);
        EXPECT_DOUBLE_EQ(SalesMetricsHelper::periodTotalCommissionUsd(whole, year), 5.12);
        EXPECT_DOUBLE_EQ(SalesMetricsHelper::periodPersonalCommissionUsd(whole, year), 0.12);
        const auto points = SalesMetricsHelper::periodTotalCommissionSeries(whole, year);
        ASSERT_EQ(points.size(), 12);
        // Points are in calendar order, so index 3 is April, the month with the override: 5.00
        // plus its own rounded cent makes 5.01.
        EXPECT_EQ(points.at(3).day, QDateTime(QDate(2025, 4, 1), QTime(0, 0), Qt::UTC));
        EXPECT_DOUBLE_EQ(points.at(3).amountUsd, 5.01);
    });
}

TEST(SalesMetrics, DailySeriesFollowTheUtcMonth)
{
    inTwoZones([] {
        UserModel user = salesUser(UserRole::sales, 2);
        // The daily volumes count for the month in monthKey, so it has to match the month asked
        // for below.
        user.monthKey = QStringLiteral("2024-02");
        user.monthDailyVolumeUsd.insert("2024-02-29", 150.5);
        const auto leap = SalesMetricsHelper::dailyTotalCommissionSeries({2024, 2}, user);
        // The series has one point per calendar day, with or without volume: 29 for the leap
        // February. Its last day earns 150.50 × 2 % = 3.01.
        ASSERT_EQ(leap.size(), 29);
        EXPECT_EQ(leap.last().day, QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC));
        EXPECT_DOUBLE_EQ(leap.last().amountUsd, 3.01);
        EXPECT_EQ(SalesMetricsHelper::countPositiveValues({0, 3.01, -1, 2}), 2);
        // Another month gives a full-length line of zeros, not an empty list, and takes nothing
        // from the stored 2024 days.
        const auto other = SalesMetricsHelper::dailyCommissionSeries({2025, 2}, user);
        ASSERT_EQ(other.size(), 28);
        for (const auto &point : other)
            EXPECT_EQ(point.amountUsd, 0.0);
        EXPECT_TRUE(SalesMetricsHelper::periodHasDailyBreakdown({SalesPeriodScope::month, 2024, 2}, user));
        EXPECT_FALSE(SalesMetricsHelper::periodHasDailyBreakdown({SalesPeriodScope::year, 2024, 2}, user));
    });
}

TEST(SalesMetrics, MonthsLabelsAndPreviousPeriods)
{
    // Fixes the current month at January 2026, which the month lists below include although the
    // user has no volume in it.
    FakeClock clock(QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    inTwoZones([] {
        EXPECT_EQ(SalesMetricsHelper::monthLabel({2025, 3}), "March 2025");
        EXPECT_EQ(SalesMetricsHelper::periodLabel({SalesPeriodScope::year, 2025, 3}), "2025");
        // January steps back into December of the year before; a year selection steps back one
        // year and keeps its month.
        EXPECT_EQ(SalesMetricsHelper::previousPeriod({SalesPeriodScope::month, 2025, 1}),
                  (SalesPeriodSelection{SalesPeriodScope::month, 2024, 12}));
        EXPECT_EQ(SalesMetricsHelper::previousPeriod({SalesPeriodScope::year, 2025, 6}),
                  (SalesPeriodSelection{SalesPeriodScope::year, 2024, 6}));

        // Refused in turn: a month above 12, a missing month, a third part, and a year that is no
        // number. A month without its leading zero is accepted, as the line after shows.
        for (const char *bad : {"2025-13", "2025", "2025-03-01", "x-1"})
            EXPECT_EQ(SalesMetricsHelper::_parseMonthKey(bad), std::nullopt) << bad;
        EXPECT_EQ(SalesMetricsHelper::_parseMonthKey("2025-3"), QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC));

        UserModel user = salesUser(UserRole::admin);
        // Two spellings of March 2025, a broken key, and an override month holding 0 go in
        // together. The month list is newest first, drops the broken key, keeps November despite
        // its zero and lists March twice, once per key. The year list has no repeats.
        user.monthlyVolumeUsd = {{"2025-3", 1}, {"2025-03", 0}, {"bad", 4}};
        user.teamOverrideMonthlyVolumeUsd = {{"2024-11", 0}};
        EXPECT_EQ(SalesMetricsHelper::availableMonths(user),
                  (QList<QDate>{QDate(2026, 1, 1), QDate(2025, 3, 1), QDate(2025, 3, 1), QDate(2024, 11, 1)}));
        EXPECT_EQ(SalesMetricsHelper::availableYears(user), (QList<int>{2026, 2025, 2024}));
        // "2025-03" holds 0, so the first month with volume is none: the
        // key "2025-3" is not the month's own key.
        EXPECT_EQ(SalesMetricsHelper::defaultMonthSelection(user), (SalesMonthSelection{2026, 1}));
        // With volume under the padded key, the default moves from the current month to March
        // 2025.
        user.monthlyVolumeUsd.insert("2025-03", 9);
        EXPECT_EQ(SalesMetricsHelper::defaultPeriodSelection(user),
                  (SalesPeriodSelection{SalesPeriodScope::month, 2025, 3}));
        EXPECT_EQ(SalesMetricsHelper::resolveMonthAnchor({}, {2025, 3}), QDate(2025, 3, 1));
    });

    struct PercentCase {
        double x;
        const char *text;
    };
    // Halves round away from zero, so 12.5 gives +13 and -2.5 gives -3. The sign follows the
    // rounded value: -0.4 becomes a plain "0%", not "-0%".
    for (const PercentCase &c : {PercentCase{12.5, "+13%"}, PercentCase{-0.4, "0%"}, PercentCase{-2.5, "-3%"},
                                 PercentCase{0.0, "0%"}})
        EXPECT_EQ(SalesMetricsHelper::formatSignedPercent(c.x), c.text) << c.x;

    // The manager gets what the rep's share leaves of 5 %: a rep on 2 leaves 3. A share of 0
    // counts as 1 and leaves 4, matching the lower bound on a seller's own rate. The amount is
    // rounded to cents: 101.01 × 3 % = 3.0303, so 3.03.
    EXPECT_EQ(SalesMetricsHelper::managerOverridePercentForRep(5), 0);
    EXPECT_EQ(SalesMetricsHelper::managerOverrideCommissionOnRepVolume(5, 1000), 0.0);
    EXPECT_EQ(SalesMetricsHelper::managerOverridePercentForRep(2), 3);
    EXPECT_EQ(SalesMetricsHelper::managerOverridePercentForRep(0), 4);
    EXPECT_DOUBLE_EQ(SalesMetricsHelper::managerOverrideCommissionOnRepVolume(2, 101.01), 3.03);
}

TEST(SalesInsights, CodeExpiryAndPortfolioRules)
{
    FakeClock clock(QDateTime(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    const QDateTime now = clock.now();
    const SalesPeriodSelection march{SalesPeriodScope::month, 2025, 3};
    const QString code = QStringLiteral("ABCD2345");

    struct ExpiryCase {
        qint64 aheadMs;
        std::optional<QString> message;
    };
    const qint64 hour = 3600 * 1000;
    // Time left is counted in whole 24-hour days, not calendar dates: 20 hours from noon ends on
    // 11 March and still reads as today, and 36 hours reads as 1 day. With 193 hours, 8 whole
    // days, there is no warning.
    const ExpiryCase expiries[] = {
        {20 * hour, QStringLiteral("This code expires today. Copy it for signups happening now, then rotate.")},
        {36 * hour, QStringLiteral("Expires in 1 day. Copy it for new signups, then rotate so you do not miss the next ones.")},
        {(8 * 24 + 1) * hour, std::nullopt},
    };
    for (const ExpiryCase &c : expiries) {
        UserModel user = salesUser(UserRole::sales);
        user.referralCodeExpiresAt = now.addMSecs(c.aheadMs);
        // An empty portfolio would by itself raise noReferrals, so the first two cases also prove
        // that an expiring code goes before it.
        user.portfolioMemberCount = 0;
        const SalesInsightsSnapshot snapshot = SalesInsightsHelper::snapshotFor(code, march, user);
        ASSERT_TRUE(snapshot.primary);
        if (c.message) {
            EXPECT_EQ(snapshot.primary->id, SalesInsightId::expiringSoon);
            EXPECT_EQ(snapshot.primary->message, *c.message);
        } else {
            EXPECT_EQ(snapshot.primary->id, SalesInsightId::noReferrals);
        }
    }

    UserModel user = salesUser(UserRole::sales);
    user.portfolioMemberCount = 3;
    // A code that expires at this very moment is already expired. That advice stands alone: the
    // three members without spend raise no second hint.
    user.referralCodeExpiresAt = now;
    SalesInsightsSnapshot snapshot = SalesInsightsHelper::snapshotFor(code, march, user);
    EXPECT_EQ(snapshot.primary->id, SalesInsightId::expiredCode);
    EXPECT_FALSE(snapshot.secondary);

    user.referralCodeExpiresAt = now.addDays(30);
    snapshot = SalesInsightsHelper::snapshotFor(code, march, user);
    EXPECT_FALSE(snapshot.primary);
    ASSERT_TRUE(snapshot.secondary);
    EXPECT_EQ(snapshot.secondary->message, "3 referrals, $0 qualifying spend in March 2025. Open the list and follow "
                                           "up so they buy tokens or an AI plan.");
    user.portfolioMemberCount = 1;
    EXPECT_TRUE(SalesInsightsHelper::snapshotFor(code, march, user).secondary->message.startsWith("1 referral, "));

    // −0.4 % is no change: keep sharing.
    user.portfolioMemberCount = 2;
    // At 5 % the months earn 100.00 and 99.60. The drop stays under the limit for a dip, so the
    // message states the amount earned.
    user.monthlyVolumeUsd = {{"2025-02", 2000}, {"2025-03", 1992}};
    snapshot = SalesInsightsHelper::snapshotFor(code, march, user);
    ASSERT_TRUE(snapshot.primary);
    EXPECT_EQ(snapshot.primary->id, SalesInsightId::keepSharing);
    EXPECT_EQ(snapshot.primary->message, "$99.60 earned in March 2025. Copy the code and send it to the next signup.");
    // Now 50.00 follows 100.00, a fall of 50 %, and the title names the month compared with.
    user.monthlyVolumeUsd = {{"2025-02", 2000}, {"2025-03", 1000}};
    snapshot = SalesInsightsHelper::snapshotFor(code, march, user);
    EXPECT_EQ(snapshot.primary->title, "Earnings dipped vs February 2025");
    EXPECT_EQ(snapshot.primary->message, "Commission is -50% vs last period. Copy the code and send it to new signups.");
}

TEST(SalesReferralCodes, NormaliseTypedCodes)
{
    // Spaces and hyphens are removed and letters capitalised before the check. The letter O is
    // refused even at the right length of eight, and so are nine valid characters.
    EXPECT_EQ(SalesReferralCodeHelper::normalize(" abcd-2345 "), QStringLiteral("ABCD2345"));
    EXPECT_EQ(SalesReferralCodeHelper::normalize("ABCDO345"), std::nullopt);
    EXPECT_EQ(SalesReferralCodeHelper::normalize("ABCD23456"), std::nullopt);
}
