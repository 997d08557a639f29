/*
 * Feeds loose server maps to the hosting models and checks what comes out: defaults for missing
 * values, tolerance for odd types, and dropped list entries. The status reply is the entry point
 * and builds the site, storage, account domain and deploy models from its nested maps. The id of
 * the requested project is passed along with the reply and fills in where the reply names none.
 * Flags are stricter than numbers and text, because a value that is not a real boolean does not
 * count as true.
 */
#include "app/publish/account_domain_model.h"
#include "app/publish/dns_record_model.h"
#include "app/publish/domain_search_result_model.h"
#include "app/publish/hosting_status_reply.h"
#include "app/publish/site_domain_entry_model.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

const QString kAsked = QStringLiteral("p1");

TEST(HostingRecordsTest, MissingOrEmptySiteIsTheEmptySiteOfTheProject)
{
    // Three ways of having no site: the key is missing, its map is empty, or it holds text instead
    // of a map. They must give the same result.
    for (const QVariantMap &reply : {QVariantMap(), QVariantMap{{QStringLiteral("hosting"), QVariantMap()}},
                                     QVariantMap{{QStringLiteral("hosting"), QStringLiteral("site")}}}) {
        const HostingStatusReply status = HostingStatusReply::fromMap(reply, kAsked);
        EXPECT_FALSE(status.hasSite);
        // With no site to read from, both ids come from the project that was asked for, so callers
        // need not handle empty ids.
        EXPECT_EQ(status.hosting.siteId, kAsked);
        EXPECT_EQ(status.hosting.projectId, kAsked);
        EXPECT_EQ(status.hosting.edgeMode, HostingEdgeMode::orvane);
        EXPECT_EQ(status.hosting.setupMode, HostingSetupMode::manual);
        EXPECT_EQ(status.hosting.dnsStatus, HostingDnsStatus::none);
        EXPECT_FALSE(status.hosting.parked);
        EXPECT_TRUE(status.hosting.currentReleaseId.isEmpty());
        // The default allowance when no storage map is sent: 200 × 1024 × 1024 bytes.
        EXPECT_EQ(status.accountStorage.includedBytes, 209715200);
        EXPECT_TRUE(status.deploys.isEmpty());
    }
}

TEST(HostingRecordsTest, SiteFieldsReadLeniently)
{
    // Nearly each field is off in its own way: wrong type, stray blanks, mixed case, or empty. The
    // reply as a whole must still be read, with a bad field affecting nothing but itself.
    const QVariantMap hosting{
        {QStringLiteral("projectId"), QString()},
        {QStringLiteral("siteId"), 42},
        {QStringLiteral("edgeMode"), QStringLiteral("  BYOCloudflare ")},
        {QStringLiteral("setupMode"), QStringLiteral("AUTO")},
        {QStringLiteral("dnsStatus"), QStringLiteral("Conflict")},
        {QStringLiteral("parked"), QStringLiteral("true")},
        {QStringLiteral("storageBytes"), QStringLiteral("1048576")},
        {QStringLiteral("bandwidthBytesMonth"), 12.9},
        {QStringLiteral("aliases"), QVariantList{QStringLiteral("www.shop.example"), QString(), 7}},
        {QStringLiteral("dnsRecords"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("www")},
                                                                {QStringLiteral("value"), QStringLiteral("edge.example")}},
                                                    QStringLiteral("not a record")}},
        {QStringLiteral("pendingDomainName"), QStringLiteral("   ")},
        {QStringLiteral("sslFullStrictOk"), QStringLiteral("true")},
        {QStringLiteral("customHostname"), QStringLiteral(" shop.example ")},
    };
    const QVariantMap reply{
        {QStringLiteral("entitled"), 1},
        {QStringLiteral("domainPurchaseAvailable"), true},
        {QStringLiteral("hosting"), hosting},
        {QStringLiteral("accountStorage"), QVariantMap{{QStringLiteral("includedBytes"), QStringLiteral("1048576")}}},
        {QStringLiteral("accountDomains"),
         QVariantList{QVariantMap{{QStringLiteral("domain"), QString()}},
                      QVariantMap{{QStringLiteral("domain"), QStringLiteral("  Shop.Example ")},
                                  {QStringLiteral("projectId"), QStringLiteral(" p1 ")}},
                      QStringLiteral("other.example")}},
        {QStringLiteral("deploys"), QVariantList{QVariantMap{{QStringLiteral("status"), QStringLiteral("RolledBack")},
                                                             {QStringLiteral("uid"), QStringLiteral("r1")},
                                                             {QStringLiteral("byteSize"), QStringLiteral("x")}},
                                                 QVariantMap{{QStringLiteral("status"), QStringLiteral("done")}}, 3}},
    };
    const HostingStatusReply status = HostingStatusReply::fromMap(reply, kAsked);
    // The number 1 does not count as true. The text "true" is refused in the same way for parked
    // and sslFullStrictOk below, so a loosely typed reply cannot switch a right on.
    EXPECT_FALSE(status.entitled);
    EXPECT_TRUE(status.domainPurchaseAvailable);
    EXPECT_EQ(status.accountStorage.includedBytes, 1048576);
    const SiteHostingModel &site = status.hosting;
    EXPECT_EQ(site.projectId, kAsked);
    EXPECT_EQ(site.siteId, QStringLiteral("42"));
    // Mode and status words are matched after trimming and without regard to case.
    EXPECT_EQ(site.edgeMode, HostingEdgeMode::byoCloudflare);
    EXPECT_EQ(site.setupMode, HostingSetupMode::autoSetup);
    EXPECT_EQ(site.dnsStatus, HostingDnsStatus::conflict);
    EXPECT_EQ(HostingDnsStatuses::label(site.dnsStatus), QStringLiteral("Needs attention"));
    EXPECT_FALSE(site.parked);
    EXPECT_EQ(site.storageBytes, 1048576);
    // The fraction is cut off and not rounded: 12.9 gives 12, where rounding would give 13.
    EXPECT_EQ(site.bandwidthBytesMonth, 12);
    // The empty alias is dropped, while the number 7 is kept as text.
    EXPECT_EQ(site.aliases, QStringList({QStringLiteral("www.shop.example"), QStringLiteral("7")}));
    ASSERT_EQ(site.dnsRecords.size(), 1);
    // The record came without a type, so the CNAME at the front of the copied text is the default.
    EXPECT_EQ(site.dnsRecords[0].copyText(), QStringLiteral("CNAME www edge.example"));
    // A name made of blanks reads as no value, so nothing appears to be pending.
    EXPECT_FALSE(site.pendingDomainName);
    EXPECT_FALSE(site.sslFullStrictOk);
    // The hostname keeps its blanks here, unlike the account domain below, so code that compares
    // hosts has to trim it first.
    EXPECT_EQ(site.customHostname, QStringLiteral(" shop.example "));
    // Of three entries one survives: the entry with an empty domain and the one that is plain text
    // are skipped.
    ASSERT_EQ(status.accountDomains.size(), 1);
    EXPECT_EQ(status.accountDomains[0].domain, QStringLiteral("shop.example"));
    // The id is trimmed on both sides of the comparison, so " p1 " in the reply matches "p1 "
    // here. An empty id matches nothing in this case.
    EXPECT_TRUE(status.accountDomains[0].isLinkedTo(QStringLiteral("p1 ")));
    EXPECT_FALSE(status.accountDomains[0].isLinkedTo(QString()));

    // The bare 3 is skipped and the two maps keep their order. The size is asserted because the
    // lines below index into the list.
    ASSERT_EQ(status.deploys.size(), 2);
    // The first deploy has no releaseId key, so its id is taken from uid.
    EXPECT_EQ(status.deploys[0].releaseId, QStringLiteral("r1"));
    EXPECT_EQ(status.deploys[0].status, HostingDeployStatus::rolledBack);
    // Reading accepts "RolledBack", but writing uses the one spelling rolled_back.
    EXPECT_EQ(status.deploys[0].toMap().value(QStringLiteral("status")), QStringLiteral("rolled_back"));
    // Unreadable text for a size gives 0, and a missing creation time gives the start of the
    // epoch.
    EXPECT_EQ(status.deploys[0].byteSize, 0);
    EXPECT_EQ(status.deploys[0].createdAt.toMSecsSinceEpoch(), 0);
    // The unknown word "done" falls back to queued, so an unfamiliar status is not shown as a
    // finished deploy.
    EXPECT_EQ(status.deploys[1].status, HostingDeployStatus::queued);

    // Written back, the site reads the same.
    const SiteHostingModel again = SiteHostingModel::fromMap(site.toMap());
    EXPECT_EQ(again.toMap(), site.toMap());
    // A value that is not set is left out of the map altogether, so a reader can tell it from an
    // empty one.
    EXPECT_FALSE(site.toMap().contains(QStringLiteral("ownedDomain")));
}

TEST(HostingRecordsTest, DomainRecordsReadTheirDefaults)
{
    // The number 5 becomes the text "5", and the missing type and label get their defaults. The
    // missing hint stays unset and is not written back.
    const DnsRecordModel record = DnsRecordModel::fromMap({{QStringLiteral("note"), 5}});
    EXPECT_EQ(record.type, QStringLiteral("CNAME"));
    EXPECT_EQ(record.copyLabel, QStringLiteral("Copy"));
    EXPECT_EQ(record.note, QStringLiteral("5"));
    EXPECT_FALSE(record.toMap().contains(QStringLiteral("proxyHint")));

    struct Case {
        QVariant usd;
        QVariant available;
        double expectedUsd;
        std::optional<bool> expectedAvailable;
    };
    // Price and availability are read independently. A price may be numeric text, and "cheap"
    // gives 0. Availability needs a real boolean: the text "true" becomes unknown, neither true
    // nor false.
    const Case cases[] = {
        {QStringLiteral("12.5"), true, 12.5, true},
        {QStringLiteral("cheap"), QStringLiteral("true"), 0, std::nullopt},
        {9, false, 9, false},
        {QVariant(), QVariant(), 0, std::nullopt},
    };
    for (const Case &c : cases) {
        const DomainSearchResultModel result = DomainSearchResultModel::fromMap(
            {{QStringLiteral("domain"), QStringLiteral("shop.example")},
             {QStringLiteral("usd"), c.usd},
             {QStringLiteral("available"), c.available}});
        EXPECT_DOUBLE_EQ(result.usd, c.expectedUsd) << c.usd.toString().toStdString();
        EXPECT_EQ(result.available, c.expectedAvailable) << c.usd.toString().toStdString();
        // Reading a result does not mark it as checked, even when the map says whether the name is
        // available.
        EXPECT_FALSE(result.checked);
    }
    // A domain without a project id counts as not linked.
    EXPECT_FALSE(AccountDomainModel::fromMap({{QStringLiteral("domain"), QStringLiteral("a.example")}}).linked());
    EXPECT_EQ((SiteDomainEntryModel{QStringLiteral("shop.example"), SiteDomainKind::connected, {}}).displayUrl(),
              QStringLiteral("https://shop.example"));
    EXPECT_EQ((SiteDomainEntryModel{QStringLiteral("http://a.example"), SiteDomainKind::connected, {}}).displayUrl(),
              QStringLiteral("http://a.example"));
}

} // namespace
} // namespace orvane
