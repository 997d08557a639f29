/*
 * Checks, with plain maps and no widgets or network, how a checkout reply is turned into a
 * `TokenCheckoutLaunch` and how its amounts, order lines and texts come out. The replies are built
 * by one helper whose base lacks a purpose and a token count, so it is unusable until a test adds
 * a count or another purpose. Parsing returns an optional, which the tests assert before they read
 * from it. The remaining tests pin the lenient reading of wire values, the two money formats and
 * the prices of the plan catalogue.
 */
#include "app/billing/billing_period.h"
#include "app/billing/checkout_order_summary_helper.h"
#include "app/billing/hosting_plan_pricing_helper.h"
#include "app/billing/token_checkout_launch.h"
#include "app/billing/token_purchase_pricing_helper.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Extras are inserted after the defaults, and inserting an existing key replaces its value, so a
// test can override a default as well as add a field. The padded session id exercises trimming,
// and the "+" and "/" in the token exercise URL encoding.
QVariantMap checkoutReply(std::initializer_list<std::pair<QString, QVariant>> extra)
{
    QVariantMap map{{QStringLiteral("sessionId"), QStringLiteral(" sid-1 ")},
                    {QStringLiteral("publicToken"), QStringLiteral("tok+/1")},
                    {QStringLiteral("usd"), 20}};
    for (const auto &[key, value] : extra)
        map.insert(key, value);
    return map;
}

TEST(CheckoutLaunchTest, UnusableRepliesGiveNoLaunch)
{
    struct Case {
        const char *name;
        QVariantMap map;
    };
    // Rows that break the token, session or amount also carry a valid count, so a missing count
    // cannot be what rejects them. The boolean row needs a type check in the parser, since a
    // `QVariant` holding true would otherwise convert to the number 1. With no extras the purpose
    // falls back to token, which requires a count.
    const Case cases[] = {
        {"empty public token", checkoutReply({{QStringLiteral("publicToken"), QStringLiteral("  ")},
                                      {QStringLiteral("totalTokens"), 10}})},
        {"blank session", checkoutReply({{QStringLiteral("sessionId"), QString()}, {QStringLiteral("totalTokens"), 10}})},
        {"token without count", checkoutReply({})},
        {"token with text count", checkoutReply({{QStringLiteral("totalTokens"), QStringLiteral("many")}})},
        {"boolean amount", checkoutReply({{QStringLiteral("usd"), true}, {QStringLiteral("totalTokens"), 10}})},
        {"unparsable amount", checkoutReply({{QStringLiteral("usd"), QStringLiteral("12.x")}, {QStringLiteral("totalTokens"), 10}})},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(TokenCheckoutLaunch::fromMap(c.map).has_value()) << c.name;
}

TEST(CheckoutLaunchTest, ReadsAmountsCountsAndTheDefaultPage)
{
    // An amount may arrive as padded text, and a fractional count is cut, not rounded: 2000000.9
    // becomes 2000000.
    const auto launch = TokenCheckoutLaunch::fromMap(
        checkoutReply({{QStringLiteral("usd"), QStringLiteral(" 12.50 ")}, {QStringLiteral("totalTokens"), 2000000.9}}));
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->sessionId, QStringLiteral("sid-1"));
    EXPECT_DOUBLE_EQ(launch->usd, 12.5);
    EXPECT_EQ(launch->totalTokens, 2000000);
    EXPECT_EQ(launch->purpose, CheckoutPurpose::token);

    // No `checkoutUrl` was sent, so the address is built from the session id and the public token.
    const QUrl page(launch->checkoutUrl);
    EXPECT_EQ(page.scheme(), QStringLiteral("https"));
    EXPECT_EQ(page.path(), QStringLiteral("/buy-tokens/index.html"));
    const QUrlQuery query(page);
    // Full decoding gives back the values as they were before encoding. The token must survive the
    // round trip with its "+" and "/" unchanged, and the session id appears in its trimmed form.
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], qMakePair(QStringLiteral("s"), QStringLiteral("sid-1")));
    EXPECT_EQ(items[1], qMakePair(QStringLiteral("t"), QStringLiteral("tok+/1")));

    // A `checkoutUrl` in the reply takes the place of the built page, after trimming. The count
    // may be padded text too.
    const auto named = TokenCheckoutLaunch::fromMap(checkoutReply({{QStringLiteral("totalTokens"), QStringLiteral(" 7 ")},
                                                           {QStringLiteral("checkoutUrl"), QStringLiteral(" https://pay.example/x ")}}));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->checkoutUrl, QStringLiteral("https://pay.example/x"));
    EXPECT_EQ(named->totalTokens, 7);

    // For a hosting purchase a missing token count is no reason to reject the reply; it reads as
    // 0.
    const auto hosting = TokenCheckoutLaunch::fromMap(checkoutReply({{QStringLiteral("purpose"), QStringLiteral("hosting")}}));
    ASSERT_TRUE(hosting);
    EXPECT_EQ(hosting->purpose, CheckoutPurpose::hosting);
    EXPECT_EQ(hosting->totalTokens, 0);
}

TEST(CheckoutLaunchTest, WireEnumerationsReadLeniently)
{
    // Purposes ignore case but are not trimmed, so the leading space in the next line makes the
    // value unknown and it falls back to token.
    EXPECT_EQ(CheckoutPurposes::fromWire(QStringLiteral("Hosting")), CheckoutPurpose::hosting);
    EXPECT_EQ(CheckoutPurposes::fromWire(QStringLiteral(" hosting")), CheckoutPurpose::token);
    EXPECT_EQ(CheckoutPurposes::fromWire(QStringLiteral("DEPLOY_STORE")), CheckoutPurpose::deployStore);
    EXPECT_EQ(CheckoutPurposes::fromWire(std::nullopt), CheckoutPurpose::token);
    // Billing modes, unlike purposes, are trimmed as well as matched without case. A second
    // spelling also maps to combined, and an unknown word falls back to one-time.
    EXPECT_EQ(CheckoutBillingModes::fromWire(QStringLiteral(" Combined ")), CheckoutBillingMode::combined);
    EXPECT_EQ(CheckoutBillingModes::fromWire(QStringLiteral("one_time_and_subscription")),
              CheckoutBillingMode::combined);
    EXPECT_EQ(CheckoutBillingModes::fromWire(QStringLiteral("weekly")), CheckoutBillingMode::oneTime);
    EXPECT_EQ(CheckoutOrderLineKinds::fromWire(QStringLiteral(" SUBSCRIPTION")), CheckoutOrderLineKind::subscription);
    // "Annual" is accepted as another word for yearly. Periods are not trimmed, so " yearly" ends
    // up as the monthly fallback.
    EXPECT_EQ(BillingPeriods::fromWire(QStringLiteral("Annual")), BillingPeriod::yearly);
    EXPECT_EQ(BillingPeriods::fromWire(QStringLiteral("YEARLY")), BillingPeriod::yearly);
    EXPECT_EQ(BillingPeriods::fromWire(QStringLiteral(" yearly")), BillingPeriod::monthly);
    EXPECT_EQ(BillingPeriods::label(BillingPeriod::yearly), QStringLiteral("Yearly"));
}

TEST(CheckoutLaunchTest, OrderLinesFromTheWire)
{
    // Two of the five entries survive. A missing label is replaced by "Item", but a label that is
    // present and blank drops the line, as do a zero amount and an entry that is not a map. The
    // last entry is kept with its label trimmed and its amount read from text.
    const QVariantList wire{
        QVariantMap{{QStringLiteral("usd"), 3}},
        QVariantMap{{QStringLiteral("label"), QStringLiteral("  ")}, {QStringLiteral("usd"), 4}},
        QVariantMap{{QStringLiteral("label"), QStringLiteral("Free")}, {QStringLiteral("usd"), 0}},
        QStringLiteral("not a map"),
        QVariantMap{{QStringLiteral("label"), QStringLiteral(" Plan ")}, {QStringLiteral("usd"), QStringLiteral("7.5")},
                    {QStringLiteral("kind"), QStringLiteral("Subscription")}},
    };
    const auto lines = CheckoutOrderLine::listFromWire(wire);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].label, QStringLiteral("Item"));
    EXPECT_DOUBLE_EQ(lines[0].usd, 3);
    EXPECT_EQ(lines[1].label, QStringLiteral("Plan"));
    EXPECT_EQ(lines[1].kind, CheckoutOrderLineKind::subscription);
    // A single map is not taken as a list of one line; the result is empty.
    EXPECT_TRUE(CheckoutOrderLine::listFromWire(QVariantMap{{QStringLiteral("usd"), 3}}).isEmpty());

    // The totals are summed from the surviving lines by kind: the $3 line has no kind and counts
    // as one-time, and the $7.50 line counts as subscription. The dropped $4 line must not show up
    // in either sum.
    const auto launch = TokenCheckoutLaunch::fromMap(checkoutReply({{QStringLiteral("purpose"), QStringLiteral("domain")},
                                                            {QStringLiteral("orderLines"), wire}}));
    ASSERT_TRUE(launch);
    EXPECT_TRUE(launch->composition.hasMultipleLines());
    EXPECT_DOUBLE_EQ(launch->composition.oneTimeUsd, 3);
    EXPECT_DOUBLE_EQ(launch->composition.subscriptionDueUsd, 7.5);
    EXPECT_EQ(CheckoutOrderSummaryHelper::orderPrimaryLine(*launch, QString()), QStringLiteral("2 items"));
}

TEST(CheckoutLaunchTest, CompositionsInferredFromAmounts)
{
    // Neither order lines nor a billing mode is sent. Two amounts above zero are enough to infer
    // the combined mode and to create one line for each, with the one-time fees first.
    const auto combined = TokenCheckoutLaunch::fromMap(checkoutReply({{QStringLiteral("purpose"), QStringLiteral("hosting")},
                                                              {QStringLiteral("oneTimeUsd"), 5},
                                                              {QStringLiteral("subscriptionDueUsd"), 7}}));
    ASSERT_TRUE(combined);
    EXPECT_EQ(combined->composition.billingMode, CheckoutBillingMode::combined);
    ASSERT_EQ(combined->composition.orderLines.size(), 2);
    EXPECT_EQ(combined->composition.orderLines[0].label, QStringLiteral("One-time fees"));
    EXPECT_DOUBLE_EQ(combined->composition.orderLines[0].usd, 5);
    EXPECT_EQ(combined->composition.orderLines[1].label, QStringLiteral("Subscription (first period)"));
    EXPECT_DOUBLE_EQ(combined->composition.orderLines[1].usd, 7);
    EXPECT_EQ(CheckoutOrderSummaryHelper::dialogTitle(*combined), QStringLiteral("Complete payment"));

    // The subscription mode in the reply does not stop this from being treated as a token
    // purchase. The line label uses the bare count without grouping, whereas the body text below
    // takes amounts already formatted by the caller.
    const auto tokens = TokenCheckoutLaunch::fromMap(
        checkoutReply({{QStringLiteral("totalTokens"), 2000000}, {QStringLiteral("billingMode"), QStringLiteral("subscription")}}));
    ASSERT_TRUE(tokens);
    ASSERT_EQ(tokens->composition.orderLines.size(), 1);
    EXPECT_EQ(tokens->composition.orderLines[0].label, QStringLiteral("2000000 tokens"));
    EXPECT_TRUE(CheckoutOrderSummaryHelper::isTokenPurchase(*tokens));
    EXPECT_EQ(CheckoutOrderSummaryHelper::dialogTitle(*tokens), QStringLiteral("Buy tokens"));
    EXPECT_EQ(CheckoutOrderSummaryHelper::bodySummary(*tokens, QStringLiteral("2 000 000"), QStringLiteral("$20")),
              QStringLiteral("You are purchasing 2 000 000 tokens for $20."));
    EXPECT_EQ(CheckoutOrderSummaryHelper::orderSecondaryLine(*tokens), QStringLiteral("Added to your balance after payment"));

    // Only a total due is given, and the mode assigns it to the subscription side: the expected 12
    // comes from `totalDueUsd`, not from the 20 in the base reply.
    const auto storage = TokenCheckoutLaunch::fromMap(checkoutReply({{QStringLiteral("purpose"), QStringLiteral("storage")},
                                                             {QStringLiteral("billingMode"), QStringLiteral("subscription")},
                                                             {QStringLiteral("totalDueUsd"), 12}}));
    ASSERT_TRUE(storage);
    ASSERT_EQ(storage->composition.orderLines.size(), 1);
    EXPECT_EQ(storage->composition.orderLines[0].label, QStringLiteral("Project storage"));
    EXPECT_DOUBLE_EQ(storage->composition.subscriptionDueUsd, 12);
    EXPECT_EQ(CheckoutOrderSummaryHelper::orderSecondaryLine(*storage),
              QStringLiteral("Renews monthly on this project — manage under Billing"));

    // The summary line is trimmed and placed in the sentence, so " iOS " reads as "for iOS.".
    const auto store = TokenCheckoutLaunch::fromMap(checkoutReply({{QStringLiteral("purpose"), QStringLiteral("deploy_store")},
                                                           {QStringLiteral("summaryLine"), QStringLiteral(" iOS ")}}));
    ASSERT_TRUE(store);
    EXPECT_FALSE(CheckoutOrderSummaryHelper::isTokenPurchase(*store));
    EXPECT_EQ(CheckoutOrderSummaryHelper::bodySummary(*store, QString(), QStringLiteral("$20")),
              QStringLiteral("You are paying $20 for iOS."));
    EXPECT_EQ(CheckoutOrderSummaryHelper::orderSecondaryLine(*store), QStringLiteral("Our team follows up after payment"));
}

TEST(CheckoutLaunchTest, MoneyTexts)
{
    struct Case {
        double amount;
        const char *plain;
        const char *grouped;
    };
    // Both formats leave out the cents for whole dollars and otherwise write two digits, so 2.5
    // becomes "$2.50". They differ from one thousand up, where only the second one separates the
    // groups: 1234.5 gives "$1234.50" and "$1 234.50".
    const Case cases[] = {
        {3, "$3", "$3"},       {2.5, "$2.50", "$2.50"},           {1234, "$1234", "$1 234"},
        {1000, "$1000", "$1 000"}, {1234.5, "$1234.50", "$1 234.50"}, {20, "$20", "$20"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BillingConstantsHelper::formatUsd(c.amount), QString::fromUtf8(c.plain)) << c.amount;
        EXPECT_EQ(TokenPurchasePricingHelper::formatUsd(c.amount), QString::fromUtf8(c.grouped)) << c.amount;
    }
    // The yearly price is twelve months less 12 percent: 10 × 12 = 120, and 120 × 0.88 = 105.60.
    // Spread over twelve months, that gives the $8.80 checked below.
    EXPECT_DOUBLE_EQ(BillingConstantsHelper::priceForPeriod(BillingPeriod::yearly, 10), 105.6);
    EXPECT_DOUBLE_EQ(BillingConstantsHelper::priceForPeriod(BillingPeriod::monthly, 10), 10);
    EXPECT_EQ(BillingConstantsHelper::formatUsd(BillingConstantsHelper::displayMonthlyUsd(BillingPeriod::yearly, 10)),
              QStringLiteral("$8.80"));
}

TEST(CheckoutLaunchTest, PlanCatalogue)
{
    // The comparison fixes the number of plans and their order as well as the prices, so adding or
    // moving a plan means updating this list. The first entry follows from the $9 monthly price: 9
    // × 12 × 0.88 = 95.04. Yearly labels are not grouped, as "$1045.44/yr" shows.
    QStringList yearly;
    for (const HostingPlanSpec &plan : HostingPlanPricingHelper::catalogue())
        yearly << plan.duePriceLabel(BillingPeriod::yearly);
    EXPECT_EQ(yearly, (QStringList{QStringLiteral("$95.04/yr"), QStringLiteral("$306.24/yr"), QStringLiteral("$1045.44/yr"),
                                   QStringLiteral("$2101.44/yr"), QStringLiteral("$5269.44/yr")}));
    const auto starter = HostingPlanPricingHelper::byId(QStringLiteral("shared_starter"));
    ASSERT_TRUE(starter);
    EXPECT_EQ(starter->duePriceLabel(BillingPeriod::monthly), QStringLiteral("$9/mo"));
    // A spec with nothing but its monthly price set is enough for a label, so the price text does
    // not depend on a catalogue entry.
    EXPECT_EQ(HostingPlanSpec{.monthlyUsd = 12.5}.duePriceLabel(BillingPeriod::monthly), QStringLiteral("$12.50/mo"));

    // Ids are trimmed before the lookup but matched with case, so "Shared_Pro" finds nothing.
    const auto pro = HostingPlanPricingHelper::byId(QStringLiteral(" shared_pro "));
    ASSERT_TRUE(pro);
    EXPECT_EQ(pro->label, QStringLiteral("Pro"));
    EXPECT_FALSE(HostingPlanPricingHelper::byId(QStringLiteral("Shared_Pro")));
    EXPECT_FALSE(HostingPlanPricingHelper::isSellable(QString()));
    // The id of the returned plan can differ from the one asked for: this name resolves to the
    // starter plan. Callers that need the plan's own id should read it from the result.
    EXPECT_EQ(HostingPlanPricingHelper::requireById(QStringLiteral("s-2vcpu-4gb")).id, QStringLiteral("shared_starter"));
}

} // namespace
} // namespace orvane
