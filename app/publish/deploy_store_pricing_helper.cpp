/*
 * Prices a store order from fixed US dollar amounts per store. quote() is the entry point: it
 * sorts the channels, adds up their one-time prices, then adds account setup and maintenance by
 * store count. The functions keep no state, and a channel that appears twice is charged twice.
 */
#include "app/publish/deploy_store_pricing_helper.h"

#include <iterator>

#include <algorithm>

namespace orvane {

namespace {

// One-time submission prices, in declaration order of the channels.
constexpr double kOneTimePrices[] = {249, 199, 179, 149, 349, 299, 199, 249, 179};

} // namespace

QStringList DeployStoreQuote::channelWireValues() const
{
    QStringList values;
    for (const DeployStoreChannel channel : channels)
        values << DeployStoreChannels::wireValue(channel);
    return values;
}

double DeployStorePricingHelper::oneTimeUsdFor(DeployStoreChannel channel)
{
    // The enumerator's number is the index into kOneTimePrices, so a new channel needs its price
    // at the same position. A value outside the table costs 0.
    const int index = int(channel);
    return index >= 0 && index < int(std::size(kOneTimePrices)) ? kOneTimePrices[index] : 0.0;
}

double DeployStorePricingHelper::oneTimeTotalUsd(const QList<DeployStoreChannel> &channels)
{
    double total = 0.0;
    for (const DeployStoreChannel channel : channels)
        total += oneTimeUsdFor(channel);
    return total;
}

double DeployStorePricingHelper::maintenanceUsd(int storeCount, BillingPeriod period)
{
    // The base is one month for all stores, for example 3 * 29 = 87, and priceForPeriod() turns it
    // into the amount for the period.
    const double base = storeCount > 0 ? storeCount * maintenanceUsdPerStoreMonth : 0.0;
    return BillingConstantsHelper::priceForPeriod(period, base);
}

DeployStoreQuote DeployStorePricingHelper::quote(const QList<DeployStoreChannel> &channels, bool includeMaintenance,
                                                 BillingPeriod maintenancePeriod, DeployStoreAccountMode accountMode)
{
    DeployStoreQuote quote;
    quote.channels = channels;
    std::stable_sort(quote.channels.begin(), quote.channels.end(), [](DeployStoreChannel a, DeployStoreChannel b) {
        return DeployStoreChannels::wireValue(a) < DeployStoreChannels::wireValue(b);
    });
    const int n = int(quote.channels.size());
    quote.oneTimeUsd = oneTimeTotalUsd(quote.channels);
    quote.accountMode = accountMode;
    quote.accountSetupUsd =
        accountMode == DeployStoreAccountMode::existingProvideCredentials ? 0.0 : n * accountSetupUsdPerStore;
    quote.includeMaintenance = includeMaintenance;
    // Without maintenance the amount stays 0 and the period stays empty.
    if (includeMaintenance) {
        quote.maintenanceUsd = maintenanceUsd(n, maintenancePeriod);
        quote.maintenancePeriod = maintenancePeriod;
    }
    // Two new accounts on the first two channels, without maintenance: 249 + 199 = 448, plus 2 *
    // 99 = 198, gives 646.
    quote.totalUsd = quote.oneTimeUsd + quote.accountSetupUsd + quote.maintenanceUsd;
    return quote;
}

} // namespace orvane
