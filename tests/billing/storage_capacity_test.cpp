/*
 * Pins the figures and texts behind buying hosting and storage: which machine sizes a mode and
 * region offer, what one site gets from a machine, how bytes and prices read, and what an upgrade
 * costs. Most checks call static helpers with literal numbers, so each expectation can be worked
 * out by hand. The quota model is the exception, being built from a map with loosely typed values.
 * The upgrade quotes rest on the same floors that the choice tests cover: what is already held and
 * what is already used.
 */
#include "app/billing/hosting_fleet_helper.h"
#include "app/billing/hosting_quota_helper.h"
#include "app/billing/storage_bundle_kind.h"
#include "app/billing/storage_bundle_pricing_helper.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Reduces sizes to their slugs in the same order, so two offers can be compared with a plain
// equality.
QStringList slugsOf(const QList<HostingFleetSize> &sizes)
{
    QStringList slugs;
    for (const HostingFleetSize &size : sizes)
        slugs << size.slug;
    return slugs;
}

TEST(StorageCapacityTest, FleetSizesPerModeAndRegion)
{
    const QStringList shared = slugsOf(HostingFleetHelper::visible(QStringLiteral("shared"), QStringLiteral("ams3")));
    EXPECT_EQ(shared.size(), 6);
    EXPECT_TRUE(std::all_of(shared.begin(), shared.end(), [](const QString &s) { return s.startsWith("s-"); }));
    // Mode and region ignore case, and the mode also ignores outer spaces. Dedicated equals shared
    // here, so this region offers no c2- sizes in either mode.
    EXPECT_EQ(slugsOf(HostingFleetHelper::visible(QStringLiteral("Dedicated "), QStringLiteral("AMS3"))), shared);
    const QStringList nyc1 = slugsOf(HostingFleetHelper::visible(QStringLiteral("dedicated"), QStringLiteral("nyc1")));
    EXPECT_EQ(nyc1.size(), 8);
    EXPECT_FALSE(nyc1.contains(QStringLiteral("s-8vcpu-16gb")));
    // An unknown region offers nothing instead of falling back to another region's list.
    EXPECT_TRUE(HostingFleetHelper::visible(QStringLiteral("shared"), QStringLiteral("mars1")).isEmpty());
}

TEST(StorageCapacityTest, WhatOneSiteGets)
{
    // A 4 GB disk leaves a shared site no bytes, yet the GB figure on the next line stays at 1.
    // Traffic has no such floor and may be 0.
    EXPECT_EQ(HostingFleetHelper::siteDiskBytes(4, QStringLiteral("shared")), 0);
    EXPECT_EQ(HostingFleetHelper::siteDiskGb(4, QStringLiteral("shared")), 1);
    EXPECT_EQ(HostingFleetHelper::siteTransferGb(QStringLiteral("shared"), 0), 0);
    // The picker's table: shared and private disk and traffic of each size.
    struct Case {
        const char *slug;
        qint64 sharedDisk, sharedTraffic, privateDisk, privateTraffic;
    };
    // In the rows for s- sizes, shared traffic is a quarter of private traffic, as in 125 against
    // 500. The zeros in the c2- rows are compared only if the size allows sharing.
    const Case cases[] = {
        {"s-1vcpu-1gb", 3, 125, 11, 500},     {"s-1vcpu-2gb", 6, 250, 23, 1000},
        {"s-2vcpu-2gb", 7, 375, 28, 1500},    {"s-2vcpu-4gb", 10, 500, 38, 2000},
        {"s-4vcpu-8gb", 20, 625, 78, 2500},   {"s-8vcpu-16gb", 40, 750, 158, 3000},
        {"c2-2vcpu-4gb", 0, 0, 23, 2000},     {"c2-4vcpu-8gb", 0, 0, 48, 2500},
        {"c2-8vcpu-16gb", 0, 0, 98, 3000},
    };
    for (const Case &c : cases) {
        // begin and end must belong to one container, so sizes() has to return a reference to the
        // same list on each call, not a fresh copy.
        const auto size = std::find_if(HostingFleetHelper::sizes().begin(), HostingFleetHelper::sizes().end(),
                                       [&](const HostingFleetSize &s) { return s.slug == QLatin1String(c.slug); });
        ASSERT_NE(size, HostingFleetHelper::sizes().end()) << c.slug;
        const QString dedicated = QStringLiteral("dedicated");
        EXPECT_EQ(HostingFleetHelper::siteDiskGb(size->diskGb, dedicated), c.privateDisk) << c.slug;
        EXPECT_EQ(HostingFleetHelper::siteTransferGb(dedicated, size->transferGb), c.privateTraffic) << c.slug;
        if (size->sharedAllowed) {
            EXPECT_EQ(HostingFleetHelper::siteDiskGb(size->diskGb, QStringLiteral("shared")), c.sharedDisk) << c.slug;
            // The mode "x" is unknown and gets the shared figure, so an unrecognised mode yields
            // the smaller allowance.
            EXPECT_EQ(HostingFleetHelper::siteTransferGb(QStringLiteral("x"), size->transferGb), c.sharedTraffic)
                << c.slug;
        }
    }
}

TEST(StorageCapacityTest, FleetAndByteLabels)
{
    EXPECT_EQ(HostingFleetHelper::sizeLabel(QStringLiteral("c2-4vcpu-8gb")), QStringLiteral("Performance Pro"));
    EXPECT_EQ(HostingFleetHelper::sizeAudience(QStringLiteral("x-1")), QStringLiteral("Published site hosting"));
    EXPECT_EQ(HostingFleetHelper::modeLabel(QStringLiteral(" DEDICATED")), QStringLiteral("Private"));
    // The picker names the city for New York but the country for fra1, while the chip gives both
    // country and city. An unknown region keeps its own spelling behind a globe.
    EXPECT_EQ(HostingFleetHelper::regionPickerLabel(QStringLiteral("nyc3")), QStringLiteral("🇺🇸 New York"));
    EXPECT_EQ(HostingFleetHelper::regionChipLabel(QStringLiteral("nyc3")),
              QStringLiteral("🇺🇸 United States (New York)"));
    EXPECT_EQ(HostingFleetHelper::regionPickerLabel(QStringLiteral("fra1")), QStringLiteral("🇩🇪 Germany"));
    EXPECT_EQ(HostingFleetHelper::regionPickerLabel(QStringLiteral("Mars1")), QStringLiteral("🌐 Mars1"));

    EXPECT_EQ(HostingQuotaHelper::formatBytes(1023), QStringLiteral("1023 B"));
    EXPECT_EQ(HostingQuotaHelper::formatBytes(1024), QStringLiteral("1.0 KB"));
    // Units step by 1024: 209715200 is 200 times 1048576.
    EXPECT_EQ(HostingQuotaHelper::formatBytes(209715200), QStringLiteral("200.0 MB"));
    // The allowance comes first and the usage second, the reverse of the order in the text. GB
    // values take two decimals, smaller units one.
    EXPECT_EQ(HostingQuotaHelper::bandwidthLabel(107374182400, 0), QStringLiteral("0 B of 100.00 GB this month"));
    // A negative allowance is replaced by the default of 200 MB.
    EXPECT_EQ(StorageBundlePricingHelper::includedUsageLabel(12 * 1048576, -5), QStringLiteral("12.0 MB of 200.0 MB"));
    EXPECT_EQ(StorageBundlePricingHelper::monthlyPriceLabel(12.5), QStringLiteral("$12.50/month"));
    EXPECT_EQ(StorageBundleKinds::label(StorageBundleKind::versionControl), QStringLiteral("Version control"));
    EXPECT_EQ(StorageBundleKinds::toWire(StorageBundleKind::versionControl), QStringLiteral("version_control"));
}

TEST(StorageCapacityTest, IncludedQuotaReadsWholeNumbers)
{
    struct Case {
        QVariant included;
        qint64 expected;
    };
    // Numeric text is accepted and fractions are cut off, not rounded. Other text and booleans
    // give the default; a plain integer conversion would turn true into 1 byte.
    const Case cases[] = {
        {QVariant(), 209715200},
        {QStringLiteral("1048576"), 1048576},
        {1048576.9, 1048576},
        {QStringLiteral("lots"), 209715200},
        {true, 209715200},
    };
    for (const Case &c : cases) {
        QVariantMap map{{QStringLiteral("usedGitBytes"), QStringLiteral("42")}};
        // An invalid variant stands for a missing key, so the key is left out of the map
        // altogether.
        if (c.included.isValid())
            map.insert(QStringLiteral("includedBytes"), c.included);
        const AccountStorageQuotaModel quota = AccountStorageQuotaModel::fromMap(map);
        EXPECT_EQ(quota.includedBytes, c.expected) << c.included.toString().toStdString();
        EXPECT_EQ(quota.usedGitBytes, 42);
        EXPECT_EQ(quota.usedHostingBytes, 0);
    }
}

TEST(StorageCapacityTest, FloorsAndChoicesOnlyGrow)
{
    constexpr qint64 gib = qint64(1) << 30;
    EXPECT_EQ(StorageBundlePricingHelper::gitMinPurchaseGb(0, 100), 1);
    EXPECT_EQ(StorageBundlePricingHelper::gitMinPurchaseGb(2, 2 * gib), 2);
    // Usage rounds up to whole GB: one byte over 3 GiB needs 4, while exactly 2 GiB above needs
    // just 2.
    EXPECT_EQ(StorageBundlePricingHelper::gitMinPurchaseGb(2, 3 * gib + 1), 4);
    // The result is the largest of the three inputs, with used bytes converted to GB: 7 beats 0
    // and 5 here, and 12 beats 5 and 0 below.
    EXPECT_EQ(StorageBundlePricingHelper::minStorageGb(0, 5, 7 * gib), 7);
    EXPECT_EQ(StorageBundlePricingHelper::minStorageGb(12, 5, 0), 12);
    // The current size is inserted in order when it isn't a standard choice. A size of 501 or 0 in
    // the lines below adds nothing.
    EXPECT_EQ(StorageBundlePricingHelper::hostingStorageChoices(15), QList<qint64>({10, 15, 20, 50, 100, 250}));
    EXPECT_EQ(StorageBundlePricingHelper::hostingStorageChoices(501), QList<qint64>({10, 20, 50, 100, 250}));
    EXPECT_EQ(StorageBundlePricingHelper::ramChoices(3), QList<qint64>({1, 2, 3, 4, 8, 16}));
    EXPECT_EQ(StorageBundlePricingHelper::cpuChoices(0), QList<qint64>({1, 2, 4, 8}));
}

TEST(StorageCapacityTest, UpgradePrices)
{
    using H = StorageBundlePricingHelper;
    const auto vc = StorageBundleKind::versionControl;
    const auto hosting = StorageBundleKind::hosting;
    // After the kind come the held vCPUs, RAM and storage, then the wanted three, then the bytes
    // in use. Going from 0 to 4 GB costs 12, or 3 per GB.
    const auto fromNothing = H::quoteUpgrade(vc, 1, 1, 0, 1, 1, 4, 0);
    ASSERT_TRUE(fromNothing);
    EXPECT_DOUBLE_EQ(fromNothing->chargeUsd, 12);
    EXPECT_DOUBLE_EQ(fromNothing->monthlyTotalUsd, 12);
    // Only the 2 added GB are charged, 2 times 3, while the monthly total covers all 4.
    const auto fromTwo = H::quoteUpgrade(vc, 1, 1, 2, 1, 1, 4, 0);
    ASSERT_TRUE(fromTwo);
    EXPECT_DOUBLE_EQ(fromTwo->chargeUsd, 6);
    EXPECT_DOUBLE_EQ(fromTwo->monthlyTotalUsd, 12);
    const auto machine = H::quoteUpgrade(hosting, 1, 1, 5, 2, 2, 10, 0);
    ASSERT_TRUE(machine);
    EXPECT_DOUBLE_EQ(machine->chargeUsd, 15);
    EXPECT_EQ(machine->cpu, 2);
    EXPECT_EQ(machine->ramGb, 2);
    EXPECT_EQ(machine->storageGb, 10);
    EXPECT_DOUBLE_EQ(machine->monthlyTotalUsd, 0);

    EXPECT_FALSE(H::quoteUpgrade(vc, 1, 1, 4, 1, 1, 4, 0));                // costs nothing more
    EXPECT_FALSE(H::quoteUpgrade(vc, 1, 1, 2, 1, 1, 1, 0));                // below the current size
    EXPECT_FALSE(H::quoteUpgrade(vc, 1, 1, 0, 1, 1, 501, 0));              // above the bound
    EXPECT_FALSE(H::quoteUpgrade(hosting, 2, 1, 5, 1, 1, 20, 0));          // fewer vCPUs
    EXPECT_FALSE(H::quoteUpgrade(hosting, 1, 1, 5, 3, 1, 20, 0));          // 3 vCPUs are not sold
    // The held count is accepted even if it isn't sold, so an owner can still add storage without
    // changing the machine.
    EXPECT_TRUE(H::quoteUpgrade(hosting, 3, 1, 5, 3, 1, 20, 0));           // but kept when already held
    EXPECT_FALSE(H::quoteUpgrade(hosting, 1, 1, 5, 1, 1, 6, 7LL << 30));   // below what is used
}

} // namespace
} // namespace orvane
