/*
 * Derives the amount due for a billing period from the plan's monthly price and labels it, leaving
 * price and currency rules to BillingConstantsHelper.
 */
#include "app/billing/hosting_plan_spec.h"

namespace orvane {

double HostingPlanSpec::periodUsd(BillingPeriod period) const
{
    return BillingConstantsHelper::priceForPeriod(period, monthlyUsd);
}

QString HostingPlanSpec::duePriceLabel(BillingPeriod period) const
{
    return BillingConstantsHelper::formatUsd(periodUsd(period)) +
           (period == BillingPeriod::yearly ? QStringLiteral("/yr") : QStringLiteral("/mo"));
}

} // namespace orvane
