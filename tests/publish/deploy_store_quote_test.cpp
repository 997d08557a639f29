/*
 * Checks store publishing quotes against a price table, the channel order inside a quote and the
 * channels listed for a platform. Amounts go through one formatter and are compared as text, while
 * channels are compared by wire name, label or enum value. The tests are plain calls without a
 * fixture, so no test depends on another.
 */
#include "app/billing/billing_period.h"
#include "app/publish/deploy_store_pricing_helper.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Channel = DeployStoreChannel;
using Mode = DeployStoreAccountMode;

// Comparing formatted text avoids rounding noise in doubles such as 612.48. It also pins the
// format: whole dollars carry no decimals, so 598 gives "$598".
QString usd(double amount)
{
    return BillingConstantsHelper::formatUsd(amount);
}

TEST(DeployStoreQuoteTest, WorkedExamples)
{
    struct Case {
        QList<Channel> channels;
        bool maintenance;
        BillingPeriod period;
        Mode mode;
        const char *oneTime, *setup, *upkeep, *total;
    };
    const QList<Channel> two{Channel::googlePlay, Channel::appleAppStore};
    // The total is the sum of the three parts: in the first row 598 + 198 + 58 = 854. Setup comes
    // to 99 per channel, or nothing under existingProvideCredentials. Yearly upkeep is 306.24 per
    // channel, which equals 12 × 29 less 12%.
    const Case cases[] = {
        {two, true, BillingPeriod::monthly, Mode::createNew, "$598", "$198", "$58", "$854"},
        {two, true, BillingPeriod::yearly, Mode::createNew, "$598", "$198", "$612.48", "$1408.48"},
        {two, false, BillingPeriod::yearly, Mode::existingProvideCredentials, "$598", "$0", "$0", "$598"},
        {{Channel::directApk}, true, BillingPeriod::yearly, Mode::existingProvideCredentials, "$149", "$0", "$306.24",
         "$455.24"},
        {{Channel::googlePlay, Channel::galaxyStore}, true, BillingPeriod::monthly, Mode::existingOrvaneCreates, "$428",
         "$198", "$58", "$684"},
        {DeployStoreChannels::all(), true, BillingPeriod::monthly, Mode::createNew, "$2051", "$891", "$261", "$3203"},
    };
    for (const Case &c : cases) {
        const DeployStoreQuote quote = DeployStorePricingHelper::quote(c.channels, c.maintenance, c.period, c.mode);
        SCOPED_TRACE(quote.channelWireValues().join(u',').toStdString());
        EXPECT_EQ(usd(quote.oneTimeUsd), QString::fromUtf8(c.oneTime));
        EXPECT_EQ(usd(quote.accountSetupUsd), QString::fromUtf8(c.setup));
        EXPECT_EQ(usd(quote.maintenanceUsd), QString::fromUtf8(c.upkeep));
        EXPECT_EQ(usd(quote.totalUsd), QString::fromUtf8(c.total));
        // A quote without maintenance has no period at all, even though one was passed in.
        EXPECT_EQ(quote.maintenancePeriod.has_value(), c.maintenance);
    }
    // Upkeep scales with the channel count: 9 × 306.24 = 2756.16.
    EXPECT_EQ(usd(DeployStorePricingHelper::maintenanceUsd(9, BillingPeriod::yearly)), QStringLiteral("$2756.16"));
    EXPECT_EQ(usd(DeployStorePricingHelper::maintenanceUsd(1, BillingPeriod::monthly)), QStringLiteral("$29"));
    EXPECT_EQ(DeployStorePricingHelper::maintenanceUsd(0, BillingPeriod::monthly), 0.0);
}

TEST(DeployStoreQuoteTest, ChannelsGoInWireOrderWhateverThePickOrder)
{
    QList<Channel> picked = DeployStoreChannels::all();
    std::reverse(picked.begin(), picked.end());
    // The wire names are in alphabetical order, so neither the order of all() nor its reverse may
    // show in a quote.
    const QStringList wire{"amazon_appstore", "apple_app_store", "direct_apk",   "direct_mac",     "direct_windows",
                           "galaxy_store",    "google_play",     "mac_app_store", "microsoft_store"};
    EXPECT_EQ(DeployStorePricingHelper::quote(picked, false, BillingPeriod::monthly, Mode::createNew).channelWireValues(),
              wire);
    EXPECT_EQ(DeployStorePricingHelper::quote(DeployStoreChannels::all(), false, BillingPeriod::monthly, Mode::createNew)
                  .channelWireValues(),
              wire);
}

TEST(DeployStoreQuoteTest, PlatformsListTheirStores)
{
    QStringList android;
    for (const Channel channel : DeployStoreChannels::forPlatform(DeployTargetPlatform::android))
        android << DeployStoreChannels::label(channel);
    // This order is separate from the wire order: Google Play leads here, but comes after the
    // other three there.
    EXPECT_EQ(android, QStringList({"Google Play", "Amazon Appstore", "Galaxy Store", "Direct APK"}));
    EXPECT_EQ(DeployStoreChannels::forPlatform(DeployTargetPlatform::windows),
              QList<Channel>({Channel::microsoftStore, Channel::directWindows}));
}

} // namespace
} // namespace orvane
