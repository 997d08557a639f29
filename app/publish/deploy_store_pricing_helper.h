#pragma once

#include "app/billing/billing_period.h"
#include "app/publish/deploy_store_catalogue.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace orvane {

// A priced store-deploy selection.
struct DeployStoreQuote {
    // Ascending by wire value, whatever the order they were picked in.
    QList<DeployStoreChannel> channels;
    double oneTimeUsd = 0;
    DeployStoreAccountMode accountMode = DeployStoreAccountMode::createNew;
    double accountSetupUsd = 0;
    bool includeMaintenance = false;
    std::optional<BillingPeriod> maintenancePeriod;
    double maintenanceUsd = 0;
    // Due today: submissions, then account setup, then maintenance.
    double totalUsd = 0;

    QStringList channelWireValues() const;
};

class DeployStorePricingHelper {
public:
    static constexpr double accountSetupUsdPerStore = 99;
    static constexpr double maintenanceUsdPerStoreMonth = 29;

    static double oneTimeUsdFor(DeployStoreChannel channel);
    static double oneTimeTotalUsd(const QList<DeployStoreChannel> &channels);
    static double maintenanceUsd(int storeCount, BillingPeriod period);
    static DeployStoreQuote quote(const QList<DeployStoreChannel> &channels, bool includeMaintenance,
                                  BillingPeriod maintenancePeriod, DeployStoreAccountMode accountMode);
};

} // namespace orvane
