#pragma once

namespace orvane {

struct RemoteConfigModel;

// The commercial settings that turn list prices into billing rates.
struct AiBillingSettings {
    // Billing tokens per 100 model tokens of the reference model.
    int baseTokenPerCent = 80;
    // Output tokens assumed per 100 input tokens.
    int assumedOutputRatioPercent = 100;
    int marginPercent = 30;
    // Surcharge added on top of every rate.
    int securityPercent = 6;

    // Remote values outside their ranges fall back one by one; settings whose
    // base rate would be below 1 are replaced by the defaults as a whole.
    static AiBillingSettings fromRemoteConfig(const RemoteConfigModel &config);
    static AiBillingSettings defaults();

    friend bool operator==(const AiBillingSettings &, const AiBillingSettings &) = default;
};

} // namespace orvane
