/*
 * Pins the rules that turn a site's hosting data into a list of domain lines, a message after a
 * purchase and the DNS records to copy. Site data is written as maps and read through
 * SiteHostingModel, so field names and parsing are covered along with the helpers. Expected hosts
 * depend on settings that the fixture overrides for the length of a test. Lists are compared in
 * order, so a change in sorting fails as well as a change in wording.
 */
#include "app/platform/app_settings.h"
#include "app/publish/hosting_dns_records_helper.h"
#include "app/publish/hosting_domain_list_helper.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Holds the three parts of an entry that the tests compare. The defaulted operator compares them
// member by member, which lets whole lists be checked at once.
struct Line {
    QString host;
    SiteDomainKind kind;
    QString status;
    bool operator==(const Line &) const = default;
};

QList<Line> linesOf(const QVariantMap &hosting)
{
    QList<Line> lines;
    for (const SiteDomainEntryModel &entry : HostingDomainListHelper::entriesFor(SiteHostingModel::fromMap(hosting)))
        lines << Line{entry.host, entry.kind, entry.statusLabel};
    return lines;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Line. Without it a failed comparison would print raw bytes instead of hosts.
void PrintTo(const Line &line, std::ostream *out)
{
    *out << line.host.toStdString() << " " << int(line.kind) << " " << line.status.toStdString();
}

// The overrides are shared by the whole process, so the destructor clears them; otherwise
// sites.test and the other hosts would leak into later tests.
class HostingDomainRulesTest : public ::testing::Test {
protected:
    HostingDomainRulesTest()
    {
        AppSettings::setOverride(QStringLiteral("hostedSitesDomain"), QStringLiteral("sites.test"));
        AppSettings::setOverride(QStringLiteral("sitesCnameTarget"), QStringLiteral("edge.sites.test"));
        AppSettings::setOverride(QStringLiteral("sitesOriginHost"), QStringLiteral("origin.sites.test"));
    }
    ~HostingDomainRulesTest() override { AppSettings::clearOverrides(); }
};

TEST_F(HostingDomainRulesTest, HostNamesAreNormalisedAndListedOnce)
{
    EXPECT_EQ(linesOf({{"canonicalUrl", "HTTPS://WWW.Shop.Test:8080/path/"}}),
              QList<Line>({{"www.shop.test", SiteDomainKind::orvaneUrl, "Primary"}}));
    // With no canonical address, the site line is built from the trimmed, lower-case slug and the
    // hosted domain: " Shop " gives shop.sites.test, shown as reserved. The alias with that same
    // host is dropped, and the two spellings of alias.test become one line. The DNS status affects
    // the custom hostname and not the alias, and the trailing dot of "shop.test." is removed.
    EXPECT_EQ(linesOf({{"slug", " Shop "}, {"customHostname", "shop.test."}, {"dnsStatus", "pending"},
                       {"aliases", QVariantList{"shop.sites.test", "alias.test", "ALIAS.test"}}}),
              QList<Line>({{"shop.sites.test", SiteDomainKind::orvaneUrl, "Reserved"},
                           {"alias.test", SiteDomainKind::connected, "Connected"},
                           {"shop.test", SiteDomainKind::connected, "Waiting on DNS"}}));
    // No slug and no address: no site line, custom hosts still listed.
    EXPECT_EQ(linesOf({{"customHostname", "www.mine.test"}, {"dnsStatus", "active"}}),
              QList<Line>({{"www.mine.test", SiteDomainKind::connected, "Connected"}}));
}

TEST_F(HostingDomainRulesTest, BoughtNamesByTheirState)
{
    // One bought name makes two lines. The bare name tells where it came from, and the www name
    // carries the DNS status.
    const QVariantMap owned{{"slug", "shop"}, {"ownedDomain", "mysite.test"}, {"dnsStatus", "pending"}};
    EXPECT_EQ(linesOf(owned), QList<Line>({{"shop.sites.test", SiteDomainKind::orvaneUrl, "Reserved"},
                                           {"mysite.test", SiteDomainKind::orvaneOwned, "Bought from Orvane"},
                                           {"www.mysite.test", SiteDomainKind::orvaneOwned, "Waiting on DNS"}}));
    QVariantMap transferring = owned;
    transferring.insert("transferStatus", "outbound_requested");
    // The first line, the site's own address, is skipped because a transfer does not concern it.
    // Both lines of the bought name change kind and status together.
    EXPECT_EQ(linesOf(transferring).mid(1),
              QList<Line>({{"mysite.test", SiteDomainKind::transferringOut, "Transfer out requested"},
                           {"www.mysite.test", SiteDomainKind::transferringOut, "Transfer out requested"}}));
    transferring.insert("transferStatus", "outbound_ready");
    EXPECT_EQ(linesOf(transferring)[1].status, QStringLiteral("Auth code ready"));

    QVariantMap pendingSame = owned;
    pendingSame.insert("pendingDomainName", " MySite.test ");
    // The pending name equals the owned one once trimmed and put in lower case, so it adds no
    // line.
    EXPECT_EQ(linesOf(pendingSame), linesOf(owned));
    // An error changes the wording to waiting on the registrar, but the registrar's own text is
    // not shown to the user.
    EXPECT_EQ(linesOf({{"pendingDomainName", "new.test"}, {"lastError", "registrar said no funds"}}),
              QList<Line>({{"new.test", SiteDomainKind::pendingSetup, "Payment received · waiting on registrar"}}));
    EXPECT_EQ(linesOf({{"pendingDomainName", "new.test"}})[0].status, QStringLiteral("Payment received · finishing setup"));
}

TEST_F(HostingDomainRulesTest, PurchaseFollowUpSaysWhereTheNameIs)
{
    // The site owns one name and waits for another, so a single model covers each branch: owned,
    // pending, and neither. An empty name falls into the last one and gets the general message.
    const SiteHostingModel site = SiteHostingModel::fromMap({{"ownedDomain", "mysite.test"},
                                                             {"pendingDomainName", "other.test"}});
    EXPECT_EQ(HostingDomainListHelper::purchaseFollowUpMessage(QStringLiteral(" MySite.Test "), site),
              QStringLiteral("mysite.test is on this site."));
    EXPECT_EQ(HostingDomainListHelper::purchaseFollowUpMessage(QStringLiteral("other.test"), site),
              QStringLiteral("Payment received. other.test is finishing setup — do not pay again."));
    EXPECT_EQ(HostingDomainListHelper::purchaseFollowUpMessage(QStringLiteral("third.test"), site),
              QStringLiteral("Domain checkout completed."));
    EXPECT_EQ(HostingDomainListHelper::purchaseFollowUpMessage(QString(), site),
              QStringLiteral("Domain checkout completed."));
}

TEST_F(HostingDomainRulesTest, RecordsPerEdgeMode)
{
    struct Row {
        HostingEdgeMode mode;
        const char *host;
        QStringList records; // "name value copyLabel"
        // Looked at just for orvane rows. The byoCloudflare rows expect one fixed note, so false
        // there does not mean that the note is absent.
        bool apexNote;
    };
    // In orvane mode a bare name such as shop.test still gets a www record, plus a note about the
    // apex. In byoCloudflare mode the bare name gets "@", and a www name gets two records, www
    // first and then "@". A blank host gives no records.
    const Row rows[] = {
        {HostingEdgeMode::orvane, "shop.test", {"www edge.sites.test Copy CNAME"}, true},
        {HostingEdgeMode::orvane, " WWW.a.test ", {"www edge.sites.test Copy CNAME"}, false},
        {HostingEdgeMode::orvane, "shop.a.test", {"shop edge.sites.test Copy CNAME"}, false},
        {HostingEdgeMode::byoCloudflare, "shop.test", {"@ origin.sites.test Copy CNAME"}, false},
        {HostingEdgeMode::byoCloudflare, "www.shop.test",
         {"www origin.sites.test Copy CNAME", "@ origin.sites.test Copy apex CNAME"}, false},
        {HostingEdgeMode::byoCloudflare, "a.b.shop.test", {"a origin.sites.test Copy CNAME"}, false},
        {HostingEdgeMode::orvane, "   ", {}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.host);
        const QList<DnsRecordModel> records = HostingDnsRecordsHelper::recordsFor(row.mode, QString::fromUtf8(row.host));
        QStringList shown;
        for (const DnsRecordModel &record : records) {
            EXPECT_EQ(record.type, QStringLiteral("CNAME"));
            shown << record.name + u' ' + record.value + u' ' + record.copyLabel;
        }
        EXPECT_EQ(shown, row.records);
        // The blank host has passed its check by now, and calling first() on an empty list is not
        // allowed.
        if (records.isEmpty())
            continue;
        const DnsRecordModel &first = records.first();
        // The hint and the note follow from the edge mode. They are checked on the first record,
        // which is the one for the host itself when two are returned.
        if (row.mode == HostingEdgeMode::orvane) {
            EXPECT_EQ(first.proxyHint, QStringLiteral("DNS only (grey cloud) if this zone is on Cloudflare"));
            EXPECT_EQ(first.note.has_value(), row.apexNote);
            if (row.apexNote) {
                EXPECT_TRUE(first.note->startsWith(QStringLiteral("Apex on Orvane Cloudflare is not supported. Use ")));
            }
        } else {
            EXPECT_EQ(first.proxyHint, QStringLiteral("Proxied (orange cloud)"));
            EXPECT_EQ(first.note,
                      QStringLiteral("SSL/TLS encryption must be Full (strict). Delete leftover A/AAAA on this name."));
        }
    }
}

} // namespace
} // namespace orvane
