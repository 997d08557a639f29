/*
 * Turns the remote billing percentages into checked settings, with a base rate computed from the
 * same three percentages that are stored beside it.
 */
#include "app/ai/model/ai_billing_settings.h"

#include "app/ai/model/ai_model_pricing.h"
#include "app/platform/remote_config_model.h"

namespace orvane {
namespace {

constexpr int defaultMarginPercent = 30;
constexpr int defaultSecurityPercent = 6;
constexpr int defaultAssumedOutputRatioPercent = 100;

} // namespace

AiBillingSettings AiBillingSettings::defaults()
{
    return {AiModelPricing::resolveBaseTokenPerCent(defaultAssumedOutputRatioPercent, defaultMarginPercent,
                                                    defaultSecurityPercent),
            defaultAssumedOutputRatioPercent, defaultMarginPercent, defaultSecurityPercent};
}

AiBillingSettings AiBillingSettings::fromRemoteConfig(const RemoteConfigModel &config)
{
    // Both ends are excluded: a margin of 0 or 100 becomes 30.
    const int margin = config.billingMarginPercent >= 1 && config.billingMarginPercent <= 99
                           ? config.billingMarginPercent
                           : defaultMarginPercent;
    // Zero is a valid surcharge and is kept, unlike a zero output ratio, which becomes 100. Only
    // negative values fall back here.
    const int security = config.billingSecurityPercent >= 0 ? config.billingSecurityPercent : defaultSecurityPercent;
    const int ratio = config.billingAssumedOutputRatioPercent >= 1 ? config.billingAssumedOutputRatioPercent
                                                                   : defaultAssumedOutputRatioPercent;
    const int base = AiModelPricing::resolveBaseTokenPerCent(ratio, margin, security);
    // Replacing all four values together keeps the base rate consistent with the percentages it
    // came from.
    if (base < 1)
        return defaults();
    return {base, ratio, margin, security};
}

} // namespace orvane
