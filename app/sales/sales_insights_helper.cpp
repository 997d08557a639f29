/*
 * Picks which suggestions a seller sees, from the referral code's expiry, the number of referred
 * users, and the period's spend and commission. snapshotFor gathers these figures once, works out
 * a possible warning about the code, then walks a chain of cases in which the first match wins.
 * The small functions above it only turn the chosen case into texts, an action and a tone.
 */
#include "app/sales/sales_insights_helper.h"

#include "app/billing/billing_period.h"
#include "app/core/clock.h"
#include "app/sales/sales_metrics_helper.h"

namespace orvane {

namespace {

// Used as an integer divisor, so parts of a day are dropped.
constexpr qint64 kInsightDayMs = 24LL * 60 * 60 * 1000;

SalesInsightModel expiredCodeInsight()
{
    return {SalesInsightId::expiredCode, QStringLiteral("Issue a new code"),
            QStringLiteral("This code expired. New signups cannot join your portfolio until you issue another."),
            SalesInsightAction::rotateCode, QStringLiteral("Issue new code"), SalesInsightTone::warning};
}

// Expects whole days left. 3 gives "3 days", 1 gives "1 day", and 0, meaning less than a full day,
// gives the "expires today" text.
SalesInsightModel expiringSoonInsight(qint64 daysLeft)
{
    const QString message =
        daysLeft >= 1
            ? QStringLiteral("Expires in %1 %2. Copy it for new signups, then rotate so you do not miss the next ones.")
                  .arg(daysLeft)
                  .arg(daysLeft == 1 ? QStringLiteral("day") : QStringLiteral("days"))
            : QStringLiteral("This code expires today. Copy it for signups happening now, then rotate.");
    return {SalesInsightId::expiringSoon, QStringLiteral("Code expires soon"), message, SalesInsightAction::rotateCode,
            QStringLiteral("Rotate code"), SalesInsightTone::warning};
}

SalesInsightModel noReferralsInsight()
{
    return {SalesInsightId::noReferrals, QStringLiteral("Share your code to start earning"),
            QStringLiteral("No referred users yet. Copy the code and send it when someone creates an account."),
            SalesInsightAction::copyCode, QStringLiteral("Copy code"), SalesInsightTone::opportunity};
}

// The amount is a fixed zero and not a parameter, because snapshotFor gets here only when the
// period's spend is not above zero.
SalesInsightModel noVolumeInsight(qint64 members, const QString &label)
{
    const QString count = members == 1 ? QStringLiteral("1 referral, ") : QStringLiteral("%1 referrals, ").arg(members);
    return {SalesInsightId::noVolume, QStringLiteral("Follow up with your portfolio"),
            count + BillingConstantsHelper::formatUsd(0) + QStringLiteral(" qualifying spend in ") + label +
                QStringLiteral(". Open the list and follow up so they buy tokens or an AI plan."),
            SalesInsightAction::viewReferrals, QStringLiteral("View referrals"), SalesInsightTone::opportunity};
}

// changePercent may have no value; 0 is then formatted so the sentence stays complete.
SalesInsightModel downInsight(const SalesPeriodDelta &delta)
{
    return {SalesInsightId::downVsPrior, QStringLiteral("Earnings dipped vs ") + delta.previousLabel,
            QStringLiteral("Commission is ") + SalesMetricsHelper::formatSignedPercent(delta.changePercent().value_or(0)) +
                QStringLiteral(" vs last period. Copy the code and send it to new signups."),
            SalesInsightAction::copyCode, QStringLiteral("Copy code"), SalesInsightTone::opportunity};
}

SalesInsightModel upInsight(const SalesPeriodDelta &delta)
{
    return {SalesInsightId::upVsPrior,
            SalesMetricsHelper::formatSignedPercent(delta.changePercent().value_or(0)) + QStringLiteral(" vs ") +
                delta.previousLabel,
            QStringLiteral("Keep it going — copy the code and add more referrals this period."),
            SalesInsightAction::copyCode, QStringLiteral("Copy code"), SalesInsightTone::success};
}

SalesInsightModel keepSharingInsight(const SalesPeriodDelta &delta, const QString &label)
{
    return {SalesInsightId::keepSharing, QStringLiteral("Keep the pipeline moving"),
            BillingConstantsHelper::formatUsd(delta.current) + QStringLiteral(" earned in ") + label +
                QStringLiteral(". Copy the code and send it to the next signup."),
            SalesInsightAction::copyCode, QStringLiteral("Copy code"), SalesInsightTone::opportunity};
}

} // namespace

// At most one case applies. The order is the priority: an expired code, no referrals, no spend, a
// code about to expire, then the comparison with the previous period.
SalesInsightsSnapshot SalesInsightsHelper::snapshotFor(const QString &code, const SalesPeriodSelection &period,
                                                       const UserModel &user)
{
    // Read once, so the expired test and the days left cannot disagree about the time.
    const QDateTime now = Clock::instance().now();
    const qint64 members = user.portfolioMemberCount;
    const double spend = SalesMetricsHelper::periodPurchaseVolumeUsd(period, user);
    const SalesPeriodDelta delta = SalesMetricsHelper::periodCommissionDelta(period, user);
    const QString label = SalesMetricsHelper::periodLabel(period);
    const std::optional<QDateTime> &expiry = user.referralCodeExpiresAt;

    // Needs a code that is not blank and an expiry date. A code that expires exactly now already
    // counts as expired.
    const bool expired = !code.trimmed().isEmpty() && expiry && !(*expiry > now);
    std::optional<qint64> daysLeft;
    // With 36 hours left, 129,600,000 / 86,400,000 gives 1; with 5 hours left it gives 0.
    if (expiry && !expired)
        daysLeft = now.msecsTo(*expiry) / kInsightDayMs; // truncated toward zero
    std::optional<SalesInsightModel> codeInsight;
    // The limit of 7 works on truncated days, so a code with 7 days and 23 hours left still warns,
    // while one with 8 full days does not.
    if (expired)
        codeInsight = expiredCodeInsight();
    else if (daysLeft && *daysLeft <= 7)
        codeInsight = expiringSoonInsight(*daysLeft);

    SalesInsightsSnapshot snapshot;
    if (expired) {
        // An expired code stands alone, since every other suggestion relies on a code that can be
        // used.
        snapshot.primary = codeInsight;
    } else if (members == 0) {
        snapshot.primary = codeInsight ? codeInsight : noReferralsInsight();
    } else if (!(spend > 0)) {
        // The one case that can fill both slots. Without a code warning, primary stays empty and
        // only the follow-up is set.
        snapshot.primary = codeInsight;
        snapshot.secondary = noVolumeInsight(members, label);
    } else if (codeInsight) {
        snapshot.primary = codeInsight;
    } else if (delta.previous > 0 && delta.isDown()) {
        // Both comparisons need earnings in the previous period. With previous 0 there is no base
        // for a percentage, so the chain goes on to keepSharing.
        snapshot.primary = downInsight(delta);
    } else if (delta.previous > 0 && delta.isUp()) {
        snapshot.primary = upInsight(delta);
    } else if (members > 0) {
        // Reached with spend but no usable change: nothing earned before, or neither down nor up.
        snapshot.primary = keepSharingInsight(delta, label);
    }
    return snapshot;
}

} // namespace orvane
