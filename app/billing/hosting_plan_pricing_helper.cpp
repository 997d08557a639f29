/*
 * Holds the hosting plans in code and resolves plan ids against them. byId is the one lookup, and
 * isSellable and requireById build on it, so they agree on which ids exist. Callers receive
 * copies, so a plan they hold does not follow a later change of the product domain.
 */
#include "app/billing/hosting_plan_pricing_helper.h"

#include "app/platform/app_constant.h"

namespace orvane {

QList<HostingPlanSpec> HostingPlanPricingHelper::catalogue()
{
    // Built on each call: the starter blurb names the product domain, a
    // setting that may change while the program runs.
    return {
        {QStringLiteral("shared_starter"), QStringLiteral("Starter"),
         QStringLiteral("A ") + AppConstant::productDomain() +
             QStringLiteral(" URL plus a custom domain on this plan's disk. SSL included."),
         9, 1, 1, 5, 100},
        {QStringLiteral("shared_pro"), QStringLiteral("Pro"),
         QStringLiteral("More CPU and RAM for busier published Flutter web. SSL included."), 29, 2, 4, 20, 250},
        {QStringLiteral("dedicated_starter"), QStringLiteral("Dedicated"),
         QStringLiteral("A dedicated slice for larger sites. SSL included."), 99, 4, 8, 50, 500},
        {QStringLiteral("dedicated_pro"), QStringLiteral("Dedicated Pro"),
         QStringLiteral("Headroom for heavy traffic and bigger artifacts. SSL included."), 199, 8, 16, 100, 1000},
        {QStringLiteral("dedicated_enterprise"), QStringLiteral("Enterprise"),
         QStringLiteral("Maximum CPU, RAM, and published-site disk we sell. SSL included."), 499, 8, 16, 250, 2000},
    };
}

std::optional<HostingPlanSpec> HostingPlanPricingHelper::byId(const QString &id)
{
    // A blank id is turned away before the catalogue is built.
    const QString wanted = id.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const HostingPlanSpec &plan : catalogue()) {
        if (plan.id == wanted)
            return plan;
    }
    return std::nullopt;
}

bool HostingPlanPricingHelper::isSellable(const QString &id) { return byId(id).has_value(); }

HostingPlanSpec HostingPlanPricingHelper::requireById(const QString &id)
{
    if (auto plan = byId(id))
        return *plan;
    // The fallback relies on position, so shared_starter must stay the first row. A caller that
    // has to tell an unknown id from the starter plan needs byId or isSellable.
    return catalogue().front();
}

} // namespace orvane
