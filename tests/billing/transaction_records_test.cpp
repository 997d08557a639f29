/*
 * Follows billing ledger documents from raw maps to the text, amounts and colours of a row. Maps
 * are parsed into records, records are classified by predicates and filters, and helpers derive
 * the dollar value, title, subtitle and token cell from them. Most tests are tables whose rows
 * name just the fields that matter, so a field left out also exercises its default. Ages are
 * measured from one fixed moment, which keeps the expected texts independent of the day the tests
 * run.
 */
#include "app/billing/billing_transaction_filter.h"
#include "app/billing/billing_transaction_filter_selection.h"
#include "app/billing/billing_transaction_helper.h"
#include "app/billing/billing_type_colors.h"
#include "app/billing/token_transaction_record.h"
#include "app/billing/user_token_activity_helper.h"
#include "app/platform/backend/timestamp.h"

#include "tests/fixtures/log_capture.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The relative-time table depends on this date: 30 days before 10 March 2026 is 8 February, as
// February has 28 days that year.
const QDateTime kRecordsNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// Supplies the one field a record cannot be parsed without, set an hour before the fixed moment;
// that is where the "1h ago" in the subtitle table comes from. A createdAt given by the caller is
// kept.
QVariantMap recordDoc(QVariantMap fields)
{
    if (!fields.contains("createdAt"))
        fields.insert("createdAt", QVariant::fromValue(Timestamp::fromDateTime(kRecordsNow.addSecs(-3600))));
    return fields;
}

TokenTransactionRecord recordOf(QVariantMap fields) { return TokenTransactionRecord::fromMap(recordDoc(std::move(fields))); }

TEST(TransactionRecordTest, ReadsDocumentsLenientlyAndRefusesOneWithoutItsTimestamp)
{
    // Each value here needs some conversion: the category and payment method are matched whatever
    // their case, and the dollar amount arrives as a string. The id is taken from "uid" here and
    // from "id" in the sparse record below.
    const TokenTransactionRecord full = recordOf({{"uid", "t1"},
                                                  {"userUid", "u1"},
                                                  {"type", "credit"},
                                                  {"amount", 12.9},
                                                  {"category", "DEPLOY_MAINTENANCE"},
                                                  {"subscriptionType", "deploy_maintenance"},
                                                  {"usdAmount", "4.5"},
                                                  {"paymentMethod", "VISA"},
                                                  {"note", "n"}});
    EXPECT_EQ(full.id, "t1");
    EXPECT_EQ(full.type, TokenTransactionType::credit);
    EXPECT_EQ(full.amount, 12) << "a fraction is truncated";
    EXPECT_EQ(full.category, TransactionCategory::storeMaintenance);
    EXPECT_EQ(full.usdAmount, 4.5);
    EXPECT_EQ(full.paymentMethod, PaymentMethod::visa);
    EXPECT_EQ(full.createdAt, kRecordsNow.addSecs(-3600));

    // Unusable fields fall back instead of failing: "Credit" is not "credit", so the type becomes
    // the AI debit default, an amount that is no number becomes 0, and a missing category becomes
    // token.
    const TokenTransactionRecord sparse = recordOf({{"id", "t2"}, {"type", "Credit"}, {"amount", "x"}});
    EXPECT_EQ(sparse.id, "t2");
    EXPECT_EQ(sparse.type, TokenTransactionType::aiDebit) << "the type is compared exactly";
    EXPECT_EQ(sparse.amount, 0);
    EXPECT_EQ(sparse.category, TransactionCategory::token);
    EXPECT_FALSE(sparse.paymentMethod);
    EXPECT_EQ(recordOf({{"amount", "-42"}, {"paymentMethod", "bank"}}).amount, -42);
    // An unknown payment method is kept as "other", while a missing one stays empty, so a caller
    // can tell the two apart.
    EXPECT_EQ(recordOf({{"paymentMethod", "bank"}}).paymentMethod, PaymentMethod::other);
    EXPECT_EQ(recordOf({{"category", "deploy"}}).category, TransactionCategory::deploy);

    // The timestamp is the exception to the lenient reading. A missing one throws, and so does a
    // well-formed date string, because the value must hold a Timestamp.
    EXPECT_THROW(TokenTransactionRecord::fromMap({{"type", "credit"}}), std::invalid_argument);
    EXPECT_THROW(TokenTransactionRecord::fromMap({{"createdAt", "2026-01-01T00:00:00Z"}}), std::invalid_argument);
}

TEST(TransactionRecordTest, InboundPurchaseAndMaintenancePredicates)
{
    struct Case {
        const char *name;
        QVariantMap fields;
        bool inbound;
        bool purchase;
        bool maintenance;
        // The id of the filter that displayFilterFor() picks for the record.
        const char *shownUnder;
    };
    // Rows without a type are AI debits by default, so the category can outweigh the type: a
    // "subscription" row counts as inbound although it has no credit type. Its subscriptionType
    // then decides between purchase and maintenance. For adjustments the sign decides the
    // direction, and a positive one counts as a purchase for tokens but not for hosting.
    const Case cases[] = {
        {"credit", {{"type", "credit"}, {"amount", 10}}, true, true, false, "token_purchase"},
        {"+500 token adjustment", {{"type", "adjustment"}, {"amount", 500}}, true, true, false, "token_purchase"},
        {"+500 hosting adjustment",
         {{"type", "adjustment"}, {"amount", 500}, {"category", "hosting"}},
         true,
         false,
         false,
         "category_hosting"},
        {"-500 adjustment", {{"type", "adjustment"}, {"amount", -500}}, false, false, false, "category_token"},
        {"AI debit", {{"amount", 50}}, false, false, false, "token_usage"},
        {"subscription top-up",
         {{"amount", 100}, {"category", "subscription"}, {"subscriptionType", "hosting"}},
         true,
         true,
         false,
         "token_purchase"},
        {"maintenance subscription",
         {{"amount", 100}, {"category", "subscription"}, {"subscriptionType", "deploy_maintenance"}},
         true,
         false,
         true,
         "store_maintenance"},
        {"store maintenance", {{"category", "deploy_maintenance"}}, false, false, true, "store_maintenance"},
    };
    for (const Case &c : cases) {
        // Names the row in each failure message, since the five checks of a row share the same
        // source lines for the whole table.
        SCOPED_TRACE(c.name);
        const TokenTransactionRecord record = recordOf(c.fields);
        EXPECT_EQ(BillingTransactionFilter::isTokenInbound(record), c.inbound);
        EXPECT_EQ(BillingTransactionFilter::isTokenPurchaseRecord(record), c.purchase);
        EXPECT_EQ(BillingTransactionFilter::isStoreMaintenanceRecord(record), c.maintenance);
        EXPECT_EQ(BillingTransactionFilter::displayFilterFor(record).id, c.shownUnder);
    }
}

TEST(TransactionRecordTest, SelectionsMatchToggleAndCompareAsSets)
{
    const auto all = BillingTransactionFilterSelection::allTypes();
    const TokenTransactionRecord negativeAdjustment = recordOf({{"type", "adjustment"}, {"amount", -5}});
    const TokenTransactionRecord debit = recordOf({{"amount", 5}});
    EXPECT_TRUE(all.matches(negativeAdjustment)) << "all types match even what no single filter does";
    // An empty selection matches nothing; it does not mean "no restriction".
    EXPECT_FALSE(BillingTransactionFilterSelection().matches(debit));
    // Toggling "all" works as a switch for the whole set: on the full selection it clears
    // everything, on the empty one it brings back a selection equal to the full one.
    const auto none = all.toggleType(BillingTransactionFilter::all());
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.toggleType(BillingTransactionFilter::all()), all);

    // Toggling a single type adds it when absent and removes it when present, so the second toggle
    // below ends with an empty selection again.
    const auto usage = none.toggleType(BillingTransactionFilter::tokenUsage());
    EXPECT_TRUE(usage.matches(debit));
    EXPECT_FALSE(usage.matches(negativeAdjustment));
    EXPECT_FALSE(usage.isSelected(BillingTransactionFilter::all()));
    EXPECT_TRUE(usage.toggleType(BillingTransactionFilter::tokenUsage()).isEmpty());
    EXPECT_EQ(BillingTransactionFilterSelection({"a", "b"}), BillingTransactionFilterSelection({"b", "a"}));

    QStringList sidebar;
    for (const BillingTransactionFilter &filter : BillingTransactionFilter::sidebarFilters())
        sidebar << filter.label;
    // The list comparison fixes the order of the sidebar as well as its labels.
    EXPECT_EQ(sidebar, (QStringList{"All", "AI token usage", "Token purchases", "Hosting", "Storage", "Support",
                                    "Store submission", "Store maintenance"}));
}

TEST(TransactionRecordTest, DollarValuesFromTheFieldOrAnInboundNote)
{
    struct Case {
        const char *name;
        QVariantMap fields;
        // Empty when the record has no dollar value to show; that differs from a value of zero.
        std::optional<double> usd;
    };
    // A field above zero wins over the note, so the first row gives 9.5 and not 25. A zero field
    // counts as absent and lets the note speak, but the note is read for inbound records alone:
    // the debit with the same text yields nothing. Further decimals are cut off, 12.345 to 12.34,
    // and "$0" is no amount.
    const Case cases[] = {
        {"field", {{"usdAmount", 9.5}, {"note", "Token purchase $25"}}, 9.5},
        {"zero field, purchase note", {{"type", "credit"}, {"usdAmount", 0}, {"note", "Token purchase $25"}}, 25.0},
        {"three decimals", {{"type", "credit"}, {"note", "Top-up $12.345"}}, 12.34},
        {"debit note", {{"note", "Token purchase $25"}}, std::nullopt},
        {"no amount", {{"type", "credit"}, {"note", "Welcome $0"}}, std::nullopt},
        {"no note", {{"type", "credit"}}, std::nullopt},
        // The first "$" that digits follow gives the amount, with at most two
        // decimals after a point that a digit follows.
        {"a bare sign first", {{"type", "credit"}, {"note", "Paid in $ then $7"}}, 7.0},
        {"two amounts", {{"type", "credit"}, {"note", "$5 of $60"}}, 5.0},
        {"a point ending the amount", {{"type", "credit"}, {"note", "Top-up $8."}}, 8.0},
        {"one decimal", {{"type", "credit"}, {"note", "Top-up $0.5 today"}}, 0.5},
        {"a sign at the end", {{"type", "credit"}, {"note", "Top-up $"}}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BillingTransactionHelper::effectiveUsdAmount(recordOf(c.fields)), c.usd) << c.name;
}

TEST(TransactionRecordTest, UnreadableDocumentsAreSkippedAndTheRestSortedNewestFirst)
{
    test::LogCapture log;
    // The second map skips recordDoc() on purpose, so it has no timestamp and cannot be parsed.
    // The dated records stand oldest first, which makes the sorting visible, and the credit parses
    // well but fails the filter.
    const QList<QVariantMap> maps{
        recordDoc({{"uid", "old"}, {"createdAt", QVariant::fromValue(Timestamp::fromDateTime(kRecordsNow.addDays(-2)))}}),
        {{"uid", "broken"}},
        recordDoc({{"uid", "new"}, {"createdAt", QVariant::fromValue(Timestamp::fromDateTime(kRecordsNow))}}),
        recordDoc({{"uid", "credit"}, {"type", "credit"}}),
    };
    // Starts from the empty selection, so the toggle leaves token usage as the single type let
    // through.
    const auto usage = BillingTransactionFilterSelection().toggleType(BillingTransactionFilter::tokenUsage());
    const QList<TokenTransactionRecord> records = BillingTransactionHelper::parseRecords(maps, usage);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].id, "new");
    EXPECT_EQ(records[1].id, "old");
    // Four maps give two records but one log line: the broken map is reported, while the credit is
    // filtered out silently.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith("BillingTransactionHelper: skip ledger row: "));
}

TEST(TransactionRowTextTest, TitlesAndSubtitles)
{
    const QDateTime now = kRecordsNow;
    struct Case {
        const char *name;
        QVariantMap fields;
        const char *title;
        const char *subtitle;
    };
    // A purchase note is recognised whatever its case and loses its amount in the title. A ledger
    // note goes into the subtitle with its counts shortened, 3400 to 3.4K and 15400 to 15.4K; when
    // nothing follows the prefix, nothing is added. An unknown model is shown by its trimmed name.
    // A support note appears in both title and subtitle.
    const Case cases[] = {
        {"purchase note", {{"type", "credit"}, {"note", "TOKEN PURCHASE $5"}}, "Token purchase", "1h ago"},
        {"bonus", {{"type", "credit"}, {"note", " Welcome bonus "}}, "Welcome bonus", "1h ago"},
        {"bare debit", {}, "AI turn", "1h ago"},
        {"debit by card", {{"paymentMethod", "amex"}}, "AI turn", "Amex \u00b7 1h ago"},
        {"ledger note",
         {{"note", "Orvane AI turn \u2014 Input 12000 output 3400 settled 15400"}},
         "AI turn",
         "1h ago \u00b7 Charged \u2014 input 12K output 3.4K turn total 15.4K"},
        {"only the prefix", {{"note", "Orvane AI turn -"}}, "AI turn", "1h ago"},
        {"unknown model", {{"modelTier", " no-such-model "}}, "AI turn \u00b7 no-such-model", "1h ago"},
        {"adjustment", {{"type", "adjustment"}}, "Balance adjustment", "1h ago"},
        {"hosting credit", {{"type", "credit"}, {"category", "hosting"}}, "Hosting \u00b7 credit", "1h ago"},
        {"support charge",
         {{"category", "support"}, {"paymentMethod", "visa"}, {"note", "Priority"}},
         "Support \u00b7 Priority",
         "1h ago \u00b7 Visa \u00b7 Priority"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TokenTransactionRecord record = recordOf(c.fields);
        EXPECT_EQ(BillingTransactionHelper::titleFor(record), QString::fromUtf8(c.title));
        // The moment is passed in rather than read from a clock, so the age in the text is the
        // same on each run.
        EXPECT_EQ(BillingTransactionHelper::subtitleFor(record, now), QString::fromUtf8(c.subtitle));
    }
}

TEST(TransactionRowTextTest, AmountCellsAndColours)
{
    struct Case {
        const char *name;
        QVariantMap fields;
        // Empty when the cell shows no token amount, as for a grant of zero, which still gets a
        // colour.
        std::optional<QString> tokens;
        quint32 tokenColor;
        std::optional<QString> usd;
    };
    // The sign shown is not always the sign stored: a debit of 2350 is stored positive but shown
    // as "-2.4K", rounded to one decimal. Hosting rows without a type follow the sign of their
    // amount instead, and the negative one shares the colour of debits.
    const Case cases[] = {
        {"negative adjustment", {{"type", "adjustment"}, {"amount", -1200}}, "-1.2K", 0xFFFBB03A, std::nullopt},
        {"positive adjustment", {{"type", "adjustment"}, {"amount", 1200}}, "+1.2K", 0xFF6CB6FF, std::nullopt},
        {"zero grant", {{"type", "adjustment"}, {"amount", 0}}, std::nullopt, 0xFF3FB950, std::nullopt},
        {"debit", {{"amount", 2350}}, "-2.4K", 0xFFFBB03A, std::nullopt},
        {"hosting +500", {{"category", "hosting"}, {"amount", 500}}, "+500", 0xFF56C2B8, std::nullopt},
        {"hosting -500", {{"category", "hosting"}, {"amount", -500}}, "-500", 0xFFFBB03A, std::nullopt},
        {"paid purchase", {{"type", "credit"}, {"amount", 1000}, {"usdAmount", 25}}, "+1K", 0xFF6CB6FF, "$25"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TokenTransactionRecord record = recordOf(c.fields);
        EXPECT_EQ(BillingTransactionHelper::tokenColumnLabel(record), c.tokens);
        EXPECT_EQ(BillingTransactionHelper::tokenColumnColor(record), c.tokenColor);
        EXPECT_EQ(BillingTransactionHelper::usdColumnLabel(record), c.usd);
    }
}

TEST(TransactionRowTextTest, RelativeTimes)
{
    struct Case {
        // Negative for a moment that lies in the future.
        qint64 secondsAgo;
        const char *text;
    };
    // The rows sit near the limits between units. A time 30 seconds ahead still reads "just now",
    // 61 minutes round down to one hour, and 29 days give 4 whole weeks (29 / 7). From 30 days the
    // text is a date.
    const Case cases[] = {
        {-30, "just now"}, {59, "just now"},     {61 * 60, "1h ago"},     {5 * 60, "5m ago"},
        {3 * 86400, "3d ago"}, {29 * 86400, "4w ago"}, {30 * 86400, "Feb 8"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UserTokenActivityHelper::formatRelativeTime(kRecordsNow.addSecs(-c.secondsAgo), kRecordsNow),
                  QString::fromUtf8(c.text))
            << c.secondsAgo;
    }
}

} // namespace
} // namespace orvane
