/*
 * Follows a typed dollar amount from the raw field text to a parsed value, a token quote and an
 * error message, and checks the text written back into the field. Parsing, quoting and error
 * reporting are separate steps: an amount can parse and still get no quote, and blank input is
 * neither an amount nor an error.
 */
#include "app/billing/token_purchase_pricing_helper.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(TokenPurchasePricingTest, AmountsParseQuoteAndShow)
{
    struct Case {
        const char *typed;
        std::optional<double> usd;
        std::optional<qint64> tokens;
        const char *error; // empty: none
    };
    // A dollar buys 100000 tokens and fractions are cut: 19.99 is stored slightly below its
    // decimal value, so it gives 1998999. At 4.99 parsing succeeds but the minimum of 5 blocks the
    // quote. Commas, spaces and the dollar sign are ignored, yet "$," is an error because
    // something was typed.
    const Case cases[] = {
        {"20", 20, 2000000, ""},
        {"5", 5, 500000, ""},
        {"4.99", 4.99, std::nullopt, "Minimum purchase is $5."},
        {"", std::nullopt, std::nullopt, ""},
        {"   ", std::nullopt, std::nullopt, ""},
        {"1,000", 1000, 100000000, ""},
        {" $ 1 000 ", 1000, 100000000, ""},
        {"19.99", 19.99, 1998999, ""},
        {"12.34", 12.34, 1234000, ""},
        {"12.5.3", std::nullopt, std::nullopt, "Enter a valid dollar amount."},
        {"$,", std::nullopt, std::nullopt, "Enter a valid dollar amount."},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        const auto usd = TokenPurchasePricingHelper::parseUsdInput(typed);
        // Stops on a mismatch, since the next check dereferences both optionals.
        ASSERT_EQ(usd.has_value(), c.usd.has_value()) << c.typed;
        if (usd) {
            EXPECT_DOUBLE_EQ(*usd, *c.usd) << c.typed;
        }
        const auto quote = usd ? TokenPurchasePricingHelper::quoteUsd(*usd) : std::nullopt;
        EXPECT_EQ(quote ? std::optional<qint64>(quote->tokens) : std::nullopt, c.tokens) << c.typed;
        EXPECT_EQ(TokenPurchasePricingHelper::amountError(typed).value_or(QString()), QString::fromUtf8(c.error))
            << c.typed;
    }
    // Infinity would pass a minimum check and NaN compares false with everything, so neither is
    // caught by a simple "less than 5" test.
    EXPECT_FALSE(TokenPurchasePricingHelper::quoteUsd(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(TokenPurchasePricingHelper::quoteUsd(std::nan("")));
}

TEST(TokenPurchasePricingTest, FieldTextForms)
{
    // Whole amounts show no cents; any fraction gets two digits.
    EXPECT_EQ(TokenPurchasePricingHelper::formatUsdInputDisplay(1000), QStringLiteral("1 000"));
    EXPECT_EQ(TokenPurchasePricingHelper::formatUsdInputDisplay(1234.5), QStringLiteral("1 234.50"));
    EXPECT_EQ(TokenPurchasePricingHelper::formatUsdInputDisplay(20), QStringLiteral("20"));
    EXPECT_EQ(TokenPurchasePricingHelper::formatUsd(1000), QStringLiteral("$1 000"));
}

TEST(TokenPurchasePricingTest, CentsCanBeTypedAndAreShownWhenEditingEnds)
{
    // Keystroke by keystroke, as the field applies them.
    QString field;
    // The halfway text "12." has to survive: were it shortened to "12", the next key would make
    // "125".
    for (const QChar key : QStringLiteral("12.5")) {
        field += key;
        if (const auto replaced = TokenPurchasePricingHelper::fieldTextWhileTyping(field))
            field = *replaced;
    }
    EXPECT_EQ(field, QStringLiteral("12.5"));
    // Padding to two digits waits until editing ends, as it would get in the way of typing.
    field = TokenPurchasePricingHelper::fieldTextWhenEditingEnds(field).value_or(field);
    EXPECT_EQ(field, QStringLiteral("12.50"));
    const auto usd = TokenPurchasePricingHelper::parseUsdInput(field);
    ASSERT_TRUE(usd);
    EXPECT_EQ(QStringLiteral("Pay ") + TokenPurchasePricingHelper::formatUsd(*usd), QStringLiteral("Pay $12.50"));

    EXPECT_EQ(TokenPurchasePricingHelper::fieldTextWhileTyping(QStringLiteral("1000")),
              std::optional<QString>(QStringLiteral("1 000")));
    EXPECT_EQ(TokenPurchasePricingHelper::fieldTextWhileTyping(QStringLiteral("1,000")),
              std::optional<QString>(QStringLiteral("1 000")));
    // No value means the field already reads as it should. Invalid text below is also left as
    // typed.
    EXPECT_FALSE(TokenPurchasePricingHelper::fieldTextWhileTyping(QStringLiteral("20")));
    EXPECT_FALSE(TokenPurchasePricingHelper::fieldTextWhenEditingEnds(QStringLiteral("12.5.3")));
}

} // namespace
} // namespace orvane
